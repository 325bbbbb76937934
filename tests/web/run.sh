#!/usr/bin/env bash
# tests/web/run.sh BUILD OUT: builds the web page (tools/web/build-web.sh) and
# runs page_test.js in headless Chromium against BUILD's dramor-record. Exit
# code 77 (skipped) where emscripten, Chromium, Node, npm or Python is missing.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
top="$(cd "$here/../.." && pwd)"
build="$1"
out="$2"
. "$top/tests/support/browser.sh"
command -v em++ >/dev/null || skip "em++ is missing"
command -v python3 >/dev/null || skip "python3 is missing (its http.server is the plain static server)"
find_chromium

web="${DRAMOR_WEB_BUILD:-$top/build-web}"
DRAMOR_NATIVE_BUILD="$build" "$top/tools/web/build-web.sh" "$web"

# puppeteer-core as the lock file pins it, installed once beside the page.
node_dir="$web/node"
install_puppeteer "$node_dir"

rm -rf "$out"
mkdir -p "$out"
NODE_PATH="$node_dir/node_modules" node "$here/page_test.js" "$web/site" "$build/dramor-record" "$chromium" "$out"
