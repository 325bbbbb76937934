#!/usr/bin/env bash
# fuzz/run.sh SECONDS [TARGET...]: runs each target (default: all) for
# SECONDS with one libFuzzer process per target, in parallel. New inputs go
# to BUILD/fuzz-work/<target>/ (the kept corpus is read, never written);
# inputs that fail land in BUILD/fuzz-work/<target>/artifacts/. Logs:
# BUILD/fuzz-work/<target>.log. BUILD is $DRAMOR_FUZZ_BUILD or build-fuzz/.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${DRAMOR_FUZZ_BUILD:-$top/build-fuzz}"
seconds="${1:?usage: fuzz/run.sh SECONDS [TARGET...]}"
shift
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(command_line font scroll_text end_scroller pcx packed driver song score)

# Inputs larger than the largest kept file are rarely useful; songs need room.
max_len() {
  case "$1" in
    song) echo 131072 ;;
    end_scroller) echo 512 ;;
    score) echo 16384 ;;
    packed | pcx | font) echo 70000 ;;
    *) echo 8192 ;;
  esac
}

# The slow targets (a song renders seconds of music, the end scroller runs
# its whole scene) get more processes.
workers() {
  case "$1" in
    song) echo -fork=4 ;;
    end_scroller) echo -fork=2 ;;
  esac
}

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
pids=()
for t in "${targets[@]}"; do
  work="$build/fuzz-work/$t"
  mkdir -p "$work/artifacts"
  "$build/fuzz/fuzz_$t" "$work" "$top/fuzz/corpus/$t" \
    -max_total_time="$seconds" -max_len="$(max_len "$t")" -timeout=20 -rss_limit_mb=4096 \
    -close_fd_mask=3 -print_final_stats=1 $(workers "$t") -artifact_prefix="$work/artifacts/" \
    >"$build/fuzz-work/$t.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for t in "${targets[@]}"; do
  echo "== $t: $(grep -E '^#[0-9]+.*(DONE|pulse|NEW|REDUCE)|^#[0-9]+: cov' "$build/fuzz-work/$t.log" | tail -1)"
  ls "$build/fuzz-work/$t/artifacts" 2>/dev/null | sed 's/^/   finding: /'
done
exit "$status"
