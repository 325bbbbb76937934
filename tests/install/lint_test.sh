#!/usr/bin/env bash
# lint_test.sh [--status] TOOL ARGS... FILE...: runs a validator on the files
# when it is installed (exit 77, skipped, when not). Any message of it fails
# the test, since the man-page linters report and still exit 0; with
# --status, which appstreamcli needs (it always speaks), only its exit status
# counts.
set -uo pipefail
by_status=0
[ "$1" = --status ] && { by_status=1; shift; }
command -v "$1" >/dev/null || { echo "$1 is not installed"; exit 77; }
out="$("$@" 2>&1)"
code=$?
[ -n "$out" ] && echo "$out"
[ "$code" = 0 ] && { [ "$by_status" = 1 ] || [ -z "$out" ]; }
