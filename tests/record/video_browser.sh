#!/usr/bin/env bash
# tests/record/video_browser.sh BUILD OUT: each video choice of BUILD's
# dramor-record, made of a short clip (title, curve scroller, picture),
# decoded and shown by headless Chromium; its picture's mean colour against
# the recorder's own frame, and its shape. Exit code 77 (skipped) where
# ffmpeg, Chromium, Node or npm is missing. OUT keeps the videos and what
# Chromium drew (NAME.png, 1440x1080 as a 4:3 player shows it).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
top="$(cd "$here/../.." && pwd)"
build="$(cd "$1" && pwd)"
out="$2"
. "$top/tests/support/browser.sh"
command -v ffmpeg >/dev/null || skip "ffmpeg is missing"
find_chromium
node_dir="$build/browser-node"
install_puppeteer "$node_dir"

rm -rf "$out"
mkdir -p "$out"
cd "$out"
keys=16000:esc,19000:esc,19600:esc
frame=1280  # the picture
"$build/dramor-record" --frames "$frame" --frames-dir frames --keys "$keys" sb16 >/dev/null
# name, then the recorder's options
choices=(
  "default.mp4"
  "compatible.mp4 --video-compatible"
  "lossless.mp4 --video-lossless"
  "fitted.mp4 --video-size 1440x1080"
  "native.mp4 --video-size 320x200"
  "default.webm"
  "compatible.webm --video-compatible"
  "lossless.webm --video-lossless"
)
names=()
for c in "${choices[@]}"; do
  read -r -a a <<<"$c"
  "$build/dramor-record" --quiet --video "${a[0]}" "${a[@]:1}" --keys "$keys" sb16 >/dev/null
  names+=("${a[0]}")
done
NODE_PATH="$node_dir/node_modules" node "$here/video_browser.js" "$chromium" "$out" "frames/$(printf %06d "$frame").raw" \
  "$frame" "${names[@]}"
