#!/usr/bin/env bash
# make.sh BUILD: remakes the AppStream screenshots in this folder from the
# recorder's frames (one moment of each scene, the music sb16's), scaled to
# 960 x 720 as the window scales them: whole pixels (3 x 4), then a smooth
# fit to 4:3. Needs ImageMagick.
set -euo pipefail
build="$1"
here="$(cd "$(dirname "$0")" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
# name and the show's second of it; a frame is 359200 / 25175000 s.
shots=(title:6 curve-scroller:70 picture:163 end-scroller:180)
frames=()
for shot in "${shots[@]}"; do frames+=("$(( ${shot#*:} * 25175000 / 359200 ))"); done
"$build/dramor-record" --frames "$(IFS=,; echo "${frames[*]}")" --frames-dir "$tmp" --png sb16 >/dev/null
for i in "${!shots[@]}"; do
  convert "$tmp/$(printf %06d "${frames[$i]}").png" -filter point -resize '960x800!' -filter triangle \
    -resize '960x720!' -strip -define png:compression-level=9 "$here/${shots[$i]%%:*}.png"
done
