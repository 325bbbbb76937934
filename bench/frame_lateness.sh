#!/usr/bin/env bash
# bench/frame_lateness.sh [SECONDS] [BUILD] [WINDOWS_BUILD]: how late each
# retrace comes in the window, the native program beside the Windows one
# under Wine, one after the other in one private X server: the trace's time
# of each retrace less the moment it is due, over SECONDS (default 20) of the
# title and the curve scroller, the first second left out (the window
# opening). BUILD defaults to build/, WINDOWS_BUILD to build-windows/
# (tools/windows/build-windows.sh makes it).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-20}"
build="$(cd "${2:-$top/build}" && pwd)"
win="$(cd "${3:-$top/build-windows}" && pwd)"
version="$(sed -nE 's/^project\(dramor VERSION ([0-9.]+).*/\1/p' "$top/CMakeLists.txt")"
exe="$win/dist/dramor-$version-win64/dramor.exe"
[ -f "$exe" ] || { echo "frame_lateness.sh: $exe is missing (tools/windows/build-windows.sh)" >&2; exit 1; }
tmp="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
mkfifo "$tmp/displayfd"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/displayfd" 2>/dev/null &
xvfb_pid=$!
read -r number <"$tmp/displayfd"
export DISPLAY=":$number" WINEPREFIX="$win/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

run() {
  local name="$1"
  shift
  DRAMOR_TRACE="$tmp/$name.trace" SDL_AUDIODRIVER=dummy "$@" nosound >/dev/null 2>&1 &
  local pid=$!
  sleep "$seconds"
  kill -TERM "$pid" 2>/dev/null || true
  sleep 2
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
run native "$build/dramor"
run windows wine "$exe"

# Retrace n is due at n * 14368000000 / 1007 ns of the show's clock.
printf '%-18s %8s %10s %10s %10s\n' "program" "retraces" "median us" "p95 us" "max us"
for name in native windows; do
  awk '$2 == "Frame" && $1 >= 1000000 { print $1 - int($3 * 14368000000 / 1007 / 1000) }' "$tmp/$name.trace" |
    sort -n | awk -v name="$name" '{ v[NR] = $1 } END {
      if (NR == 0) { printf "%-18s no retraces\n", name; exit }
      printf "%-18s %8d %10d %10d %10d\n", name, NR, v[int((NR + 1) / 2)], v[int(NR * 0.95 + 0.5)], v[NR] }'
done
