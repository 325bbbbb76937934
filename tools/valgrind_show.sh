#!/usr/bin/env bash
# tools/valgrind_show.sh [BUILD]: the whole show on the virtual host under
# valgrind, with its music rendered (sb16, gus) and without sound, Esc in the title sequence,
# then every fuzz target's kept corpus. Fails on any memory error and on any
# byte definitely or indirectly lost; prints each run's error and leak
# summary. BUILD is a configured and built folder (default: build/; a
# RelWithDebInfo build gives readable stacks). Logs: BUILD/valgrind/.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$top/build}" && pwd)"
logs="$build/valgrind"
rm -rf "$logs"
mkdir -p "$logs"

status=0
n=0
run() {
  n=$((n + 1))
  local log="$logs/$n.log"
  if ! valgrind --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect \
      --show-leak-kinds=definite,indirect --track-origins=yes --log-file="$log" "$@" >/dev/null 2>"$log.err"; then
    status=1
    echo "!! $*: valgrind found errors (see $log)" >&2
  fi
  local errors lost
  errors="$(grep -oE 'ERROR SUMMARY: [0-9]+ errors' "$log" | tail -1 || true)"
  lost="$(grep -E 'definitely lost|indirectly lost' "$log" | sed -E 's/^==[0-9]+== +//' | tr '\n' ' ' || true)"
  echo "$errors; ${lost:-no leaks}: $*" >&2
}

cd "$build"
# With the music written out, so that the engine renders every sample.
for word in sb16 gus; do
  run "$build/dramor-record" --wav "$logs/$word.wav" "$word"
done
run "$build/dramor-record" nosound
# Esc in the title sequence: the show ends from inside a wait, with a song
# still playing.
run "$build/dramor-record" --keys 3000:esc sb16
for corpus in "$top"/fuzz/corpus/*/; do
  name="$(basename "$corpus")"
  run "$build/fuzz/fuzz_$name" "$corpus"
done
exit "$status"
