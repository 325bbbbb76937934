#!/usr/bin/env bash
# The real-time SDL host under a private Xvfb: `bench/sdl_host.sh [--quick] [BUILD_DIR]`.
#
# Runs `dramor nosound` in a 1024 x 768 Xvfb and reports
#   - CPU use over the first 20 s (user + system time over wall time, one core = 100 %),
#   - retraces per second over 10 s (from 5 s to 15 s) against 25175000 / (800 * 449),
#   - the picture scene's length (fade-in, the 10 s hold of 10000 one-millisecond
#     steps, fade-out) against the recorder's virtual-time length of the same scene,
#   - peak resident memory,
#   - three 10 s holds (WaitOrAbort(10000)) timed on the host's clock, without a
#     window (dramor-sdl-hold-bench).
# --quick stops the show (Ctrl+C) after the first 20 s and skips the scene length
# and the holds.
set -euo pipefail
quick=0
if [[ "${1:-}" == "--quick" ]]; then quick=1; shift; fi
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$top/build}" && pwd)"
prog="$build/dramor"
[[ -x "$prog" ]] || prog="$build/dramor-plain"
rec="$build/dramor-record"
command -v Xvfb >/dev/null || { echo "Xvfb is not installed" >&2; exit 1; }
tmp="$(mktemp -d)"
xpid="" ; dpid=""
cleanup() {
  [[ -n "$dpid" ]] && kill "$dpid" 2>/dev/null || true
  [[ -n "$xpid" ]] && kill "$xpid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# Our own server: Xvfb picks a free display number itself and writes it to
# descriptor 3 once it takes connections, so no other server's number is
# guessed at.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" >/dev/null 2>&1 &
xpid=$!
for _ in $(seq 600); do [[ -s "$tmp/display" ]] && break; sleep 0.05; done
n="$(head -n 1 "$tmp/display")"
[[ -n "$n" ]] || { echo "Xvfb did not start" >&2; exit 1; }

tick=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

cd "$build"
DISPLAY=":$n" DRAMOR_TRACE="$tmp/trace.txt" "$prog" nosound >"$tmp/out.txt" 2>"$tmp/err.txt" &
dpid=$!
t0=$(date +%s.%N)
sleep 20
c1=$(cpu_ticks "$dpid")
t1=$(date +%s.%N)
hwm=$(awk '/VmHWM/ { print $2 }' "/proc/$dpid/status")
cpu=$(echo "100 * $c1 / $tick / ($t1 - $t0)" | bc -l)

if (( quick )); then
  kill -INT "$dpid"
else
  # Keep the peak resident size up to the end of the show.
  while kill -0 "$dpid" 2>/dev/null; do
    h=$(awk '/VmHWM/ { print $2 }' "/proc/$dpid/status" 2>/dev/null || echo 0)
    (( h > hwm )) && hwm=$h
    sleep 1
  done
fi
set +e
wait "$dpid"
code=$?
set -e
dpid=""

awk '$2 == "Frame" && $1 >= 5000000 && $1 < 15000000 { n++; if (!f) f = $3; l = $3 }
     END { printf "retraces 5-15 s: %d shown in 10 s = %.3f per second (retrace numbers %d to %d; %.3f expected)\n",
           n, n / 10, f, l, 25175000 / (800 * 449) }' "$tmp/trace.txt"
printf 'CPU over the first 20 s: %.2f %% of one core (%d ticks)\n' "$cpu" "$c1"
printf 'peak resident memory: %.1f MiB\n' "$(echo "$hwm / 1024" | bc -l)"
echo "exit code $code, $(grep -c . "$tmp/out.txt") lines on standard output, stderr: $(tr '\n' ' ' <"$tmp/err.txt")"

if (( ! quick )); then
  "$rec" --trace "$tmp/virtual.txt" nosound >/dev/null
  scene() {
    awk '$2 == "Scene" && $3 == "PictureScene" { a = $1 } $2 == "Scene" && $3 == "EndScroller" { b = $1 }
         END { printf "%.6f", (b - a) / 1e6 }' "$1"
  }
  real=$(scene "$tmp/trace.txt")
  virt=$(scene "$tmp/virtual.txt")
  printf 'picture scene (with its 10 s hold): %.3f s real, %.3f s virtual, %+.1f ms (%+.3f %% of the hold)\n' \
    "$real" "$virt" "$(echo "1000 * ($real - $virt)" | bc -l)" "$(echo "100 * ($real - $virt) / 10" | bc -l)"
  awk '{ t = $1 } END { printf "whole show: %.3f s\n", t / 1e6 }' "$tmp/trace.txt"
fi
if (( ! quick )) && [[ -x "$build/dramor-sdl-hold-bench" ]]; then
  "$build/dramor-sdl-hold-bench"
fi
