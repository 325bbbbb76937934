#!/usr/bin/env bash
# tools/valgrind_show.sh [BUILD]: the whole show on the virtual host under
# valgrind, with sound (sb16, gus) and without, then every fuzz target's kept
# corpus. Fails on any memory error and on any byte definitely or indirectly
# lost. BUILD is a configured and built folder (default: build/; a
# RelWithDebInfo build gives readable stacks).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$top/build}" && pwd)"
vg=(valgrind --quiet --error-exitcode=1 --leak-check=full
    --errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect
    --track-origins=yes)

status=0
run() {
  echo "== valgrind: $*" >&2
  if ! "${vg[@]}" "$@" >/dev/null; then
    echo "!! valgrind found errors: $*" >&2
    status=1
  fi
}

cd "$build"
for word in sb16 gus nosound; do
  run "$build/dramor-record" "$word"
done
# Esc in the title sequence: the show ends from inside a wait, with a song
# still playing.
run "$build/dramor-record" --keys 3000:esc sb16
for target in "$build"/fuzz/fuzz_*; do
  name="$(basename "$target")"
  run "$target" "$top/fuzz/corpus/${name#fuzz_}"
done
exit "$status"
