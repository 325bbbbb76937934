#!/usr/bin/env bash
# Prints one checksum line each for what the recorder makes of the whole show:
# the sb16 trace, every frame, the sb16 WAV and the nosound trace. Two builds
# that should show the same show print the same lines:
#   tools/show_fingerprint.sh build > before; ...; tools/show_fingerprint.sh build | diff before -
# BUILD defaults to build/; the program file is the shipped dramor in it.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$top/build}" && pwd)"
tmp="$(mktemp -d "${TMPDIR:-/tmp}/dramor-fingerprint.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
cd "$build"
rec=("$build/dramor-record" --program "$build/dramor")
"${rec[@]}" --trace "$tmp/sb16.trace" --wav "$tmp/sb16.wav" --frames all --frames-dir "$tmp/frames" sb16 >"$tmp/sb16.out"
"${rec[@]}" --trace "$tmp/nosound.trace" nosound >"$tmp/nosound.out"
echo "sb16 trace   $(sha256sum <"$tmp/sb16.trace" | cut -d' ' -f1)"
echo "sb16 output  $(sha256sum <"$tmp/sb16.out" | cut -d' ' -f1)"
echo "sb16 wav     $(sha256sum <"$tmp/sb16.wav" | cut -d' ' -f1)"
echo "frames       $(find "$tmp/frames" -type f | sort | xargs cat | sha256sum | cut -d' ' -f1) ($(find "$tmp/frames" -type f | wc -l) files)"
echo "nosound trace $(sha256sum <"$tmp/nosound.trace" | cut -d' ' -f1)"
