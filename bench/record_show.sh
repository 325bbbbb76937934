#!/usr/bin/env bash
# Wall time of whole shows on the virtual host: `bench/record_show.sh [RUNS]`.
# Runs `dramor-record nosound` and `dramor-record --wav sb16`, RUNS times each,
# and prints the best and median wall seconds.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
rec="$top/build/dramor-record"
runs="${1:-5}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

measure() {
  local label="$1"; shift
  local times=()
  for _ in $(seq "$runs"); do
    local t0 t1
    t0=$(date +%s.%N)
    (cd "$top/build" && "$rec" "$@" >/dev/null)
    t1=$(date +%s.%N)
    times+=("$(echo "$t1 - $t0" | bc -l)")
  done
  printf '%s\n' "${times[@]}" | sort -n | awk -v l="$label" '
    { a[NR] = $1 } END { printf "%-28s best %.3f s  median %.3f s  (%d runs)\n", l, a[1], a[int((NR + 1) / 2)], NR }'
}

measure "nosound" nosound
measure "sb16 --wav" --wav "$tmp/show.wav" sb16
