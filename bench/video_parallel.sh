#!/usr/bin/env bash
# The whole show to the default video, made in parts at once, on 1, 2, 4
# and all processors (taskset to the first N, --jobs N):
#   bench/video_parallel.sh [BUILD [ROUNDS [OLD_BUILD]]]
# Each count, ROUNDS rounds (default 3), min / median / max wall seconds:
#   video       dramor-record --video show.mp4 sb16
#   into cat    the same with each part's encoder replaced by cat: the
#               recorder's own work (its runs of the show, the scaling and
#               colour conversion, the pipes), ended when the join finds
#               the parts empty
#   CPU         of the video rounds: the encoders' (ffmpeg, each timed by a
#               wrapper) and the recorder's own (the rest), and their ratio,
#               the recorder's overhead on the encoders
# With OLD_BUILD, also that build's --video on 2 and all processors, in the
# same run. The load average is printed before each round (others' work shows).
# CORES="2 15" picks other counts. Needs about 100 MB in TMPDIR.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$top/build}" && pwd)"
rounds="${2:-3}"
old="${3:-}"
[ -z "$old" ] || old="$(cd "$old" && pwd)"
tmp="$(mktemp -d "${TMPDIR:-/tmp}/dramor-parallel.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
ffmpeg="$(command -v ffmpeg)"
all="$(nproc)"

# The wrapper: the encoders of parts read raw frames from standard input.
mkdir -p "$tmp/cat" "$tmp/timed"
cat >"$tmp/cat/ffmpeg" <<WRAP
#!/bin/sh
case " \$* " in *" pipe:0 "*) exec cat >/dev/null ;; esac
exec "$ffmpeg" "\$@"
WRAP
cat >"$tmp/timed/ffmpeg" <<WRAP
#!/bin/sh
exec /usr/bin/time -a -o "$tmp/encoders.cpu" -f "%U %S" "$ffmpeg" "\$@"
WRAP
chmod +x "$tmp/cat/ffmpeg" "$tmp/timed/ffmpeg"

stats() { sort -n | awk '{ v[NR] = $1 } END { printf "%6.1f %6.1f %6.1f", v[1], v[int((NR + 1) / 2)], v[NR] }'; }
load() { cut -d' ' -f1 /proc/loadavg; }

# run LABEL CPUS PATH-PREFIX RECORDER ARGS...: wall seconds on stdout; the
# CPU seconds of the whole run (user + system, children included) in $tmp/cpu.
run() {
  local cpus="$2" prefix="$3" rec="$4"
  shift 4
  rm -f "$tmp/show.mp4" "$tmp/encoders.cpu"
  local t0 t1
  t0=$(date +%s.%N)
  PATH="$prefix${prefix:+:}$PATH" /usr/bin/time -o "$tmp/cpu" -f "%U %S" \
    taskset -c "$cpus" "$rec" --quiet "$@" --video "$tmp/show.mp4" sb16 >/dev/null 2>&1 || true
  t1=$(date +%s.%N)
  echo "$t1 - $t0" | bc -l
}

printf '%-5s %-9s %20s %20s   %s\n' cores what "wall min/med/max s" "load before rounds" "CPU s (encoders / recorder = overhead)"
read -r -a counts <<<"${CORES:-1 2 4 $all}"
for n in "${counts[@]}"; do
  cpus="0-$((n - 1))"
  for what in video "into cat"; do
    : >"$tmp/walls"
    loads=""
    enc_total=0
    own_total=0
    for _ in $(seq "$rounds"); do
      loads+="$(load) "
      if [ "$what" = video ]; then
        run "$what" "$cpus" "$tmp/timed" "$build/dramor-record" --jobs "$n" >>"$tmp/walls"
        enc=$(awk '{ s += $1 + $2 } END { printf "%.1f", s }' "$tmp/encoders.cpu")
        whole=$(awk '{ printf "%.1f", $1 + $2 }' "$tmp/cpu")
        enc_total=$(echo "$enc_total + $enc" | bc -l)
        own_total=$(echo "$own_total + $whole - $enc" | bc -l)
        size=$(stat -c %s "$tmp/show.mp4")
      else
        run "$what" "$cpus" "$tmp/cat" "$build/dramor-record" --jobs "$n" >>"$tmp/walls"
      fi
    done
    extra=""
    if [ "$what" = video ]; then
      extra=$(printf '%.0f / %.0f = %.1f%%  (%.1f MB)' "$(echo "$enc_total / $rounds" | bc -l)" \
        "$(echo "$own_total / $rounds" | bc -l)" "$(echo "100 * $own_total / $enc_total" | bc -l)" \
        "$(echo "$size / 1000000" | bc -l)")
    fi
    printf '%-5s %-9s %20s %20s   %s\n' "$n" "$what" "$(stats <"$tmp/walls")" "$loads" "$extra"
  done
done
if [ -n "$old" ]; then
  for n in 2 "$all"; do
    : >"$tmp/walls"
    loads=""
    for _ in $(seq "$rounds"); do
      loads+="$(load) "
      run old "0-$((n - 1))" "" "$old/dramor-record" >>"$tmp/walls"
    done
    printf '%-5s %-9s %20s %20s   %.1f MB\n' "$n" "old video" "$(stats <"$tmp/walls")" "$loads" \
      "$(echo "$(stat -c %s "$tmp/show.mp4") / 1000000" | bc -l)"
  done
fi
