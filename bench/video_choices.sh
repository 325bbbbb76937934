#!/usr/bin/env bash
# The recorder's video choices measured on the whole show:
#   bench/video_choices.sh [BUILD] [CHOICE...]
# For each choice (default, compatible, 1440x1080, 960x720, webm, lossless,
# lossless-1440x1080, lossless-960x720; all
# when none is named): the file's size, the wall time of `dramor-record
# --video`, and the PSNR of red, green and blue on the title and the end
# scroller against the lossless video of the same size (the recorder's own
# frames scaled the same way), decoded as a player does (BT.709, TV range).
# Also the limit of the encoding time: ffmpeg alone on the same frames.
# Needs about 2 GB in TMPDIR (the raw frames of the
# default size would be 42 GB, so they are decoded from the lossless copy).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$top/build}" && pwd)"
shift || true
choices=("$@")
[ ${#choices[@]} -gt 0 ] || choices=(default compatible 1440x1080 960x720 webm lossless)
tmp="$(mktemp -d "${TMPDIR:-/tmp}/dramor-video.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
rec="$build/dramor-record"
cd "$build"

"$rec" --trace "$tmp/show.trace" nosound >/dev/null
frame_at() { awk -v e="$1" '$2 == "Scene" && $3 == e { printf "%d\n", $1 * 25175000 / 359200 / 1e6 }' "$tmp/show.trace"; }
title=(0 "$(frame_at CurveScroller)")
scroller=("$(frame_at EndScroller)" "$(frame_at ExitToText)")

args_of() {
  case "$1" in
    default) echo "show.mp4" ;;
    compatible) echo "show-420.mp4 --video-compatible" ;;
    1440x1080) echo "show-1440.mp4 --video-size 1440x1080" ;;
    960x720) echo "show-960.mp4 --video-size 960x720" ;;
    webm) echo "show.webm" ;;
    lossless) echo "ref-1280.mkv --video-lossless" ;;
    lossless-1440x1080) echo "ref-1440.mkv --video-lossless --video-size 1440x1080" ;;
    lossless-960x720) echo "ref-960.mkv --video-lossless --video-size 960x720" ;;
  esac
}
reference_of() {
  case "$1" in
    960x720 | lossless-960x720) echo ref-960.mkv ;;
    1440x1080 | lossless-1440x1080) echo ref-1440.mkv ;;
    *) echo ref-1280.mkv ;;
  esac
}

encode() {
  read -r -a a <<<"$(args_of "$1")"
  local out="$tmp/${a[0]}"
  [ -f "$out" ] && return
  local t0 t1
  t0=$(date +%s.%N)
  "$rec" --quiet --video "$out" "${a[@]:1}" sb16 >/dev/null
  t1=$(date +%s.%N)
  printf '%-18s %8.1f MB  %6.1f s' "$1" "$(echo "$(stat -c %s "$out") / 1000000" | bc -l)" "$(echo "$t1 - $t0" | bc -l)"
}

# Frames are paired by their number (settb, setpts=N): the containers keep
# time stamps in different units and round them differently, so pairing by
# time would compare neighbours.
psnr() {  # file reference first last
  ffmpeg -hide_banner -nostdin -i "$1" -i "$2" -lavfi \
    "[0:v]trim=start_frame=$3:end_frame=$4,settb=1/1000,setpts=N,scale=in_color_matrix=bt709:in_range=tv,format=gbrp[a];[1:v]trim=start_frame=$3:end_frame=$4,settb=1/1000,setpts=N,format=gbrp[b];[a][b]psnr" \
    -f null - 2>&1 | sed -n 's/.*PSNR r:\([^ ]*\) g:\([^ ]*\) b:\([^ ]*\).*/r \1 g \2 b \3/p'
}

for c in "${choices[@]}"; do
  ref="$(reference_of "$c")"
  case "$ref" in
    ref-960.mkv) encode lossless-960x720 >/dev/null ;;
    ref-1440.mkv) encode lossless-1440x1080 >/dev/null ;;
    *) encode lossless >/dev/null ;;
  esac
  line="$(encode "$c")"
  [ -n "$line" ] || line="$(printf '%-18s %8.1f MB  (timed above)' "$c" "$(echo "$(stat -c %s "$tmp/$(args_of "$c" | cut -d' ' -f1)") / 1000000" | bc -l)")"
  f="$tmp/$(args_of "$c" | cut -d' ' -f1)"
  echo "$line  title: $(psnr "$f" "$tmp/$ref" "${title[@]}")  end scroller: $(psnr "$f" "$tmp/$ref" "${scroller[@]}")"
done

# The limit of the default's time: ffmpeg alone encoding the same pictures.
# Their raw frames would fill 63 GB, so they come from the lossless video
# instead, and the time of decoding it alone is taken off.
encode lossless >/dev/null
seconds() { local t0 t1; t0=$(date +%s.%N); "$@"; t1=$(date +%s.%N); echo "$t1 - $t0" | bc -l; }
decode=$(seconds ffmpeg -hide_banner -loglevel error -nostdin -i "$tmp/ref-1280.mkv" -pix_fmt rgb24 -f null -)
both=$(seconds ffmpeg -hide_banner -loglevel error -nostdin -y -i "$tmp/ref-1280.mkv" -pix_fmt rgb24 \
  -vf scale=out_color_matrix=bt709:out_range=tv:threads=0 -color_primaries bt709 -color_trc bt709 \
  -colorspace bt709 -c:v libx264 -preset veryfast -crf 16 -pix_fmt yuv444p -an \
  -f matroska "$tmp/limit.mkv")
printf 'ffmpeg alone on the default pictures: %.1f s (decoding the lossless copy %.1f s, taken off %.1f s)\n' \
  "$(echo "$both - $decode" | bc -l)" "$decode" "$both"
