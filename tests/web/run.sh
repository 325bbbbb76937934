#!/usr/bin/env bash
# tests/web/run.sh BUILD OUT: builds the web page (tools/web/build-web.sh) and
# runs page_test.js in headless Chromium against BUILD's dramor-record. Exit
# code 77 (skipped) where emscripten, Chromium, Node, npm or Python is missing.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
top="$(cd "$here/../.." && pwd)"
build="$1"
out="$2"
skip() {
  echo "SKIPPED: $1; the web page test needs emscripten, chromium-headless-shell (or chromium), nodejs, npm and python3 (tools/packages-tests.txt)"
  exit 77
}
command -v em++ >/dev/null || skip "em++ is missing"
command -v node >/dev/null || skip "node is missing"
command -v npm >/dev/null || skip "npm is missing"
command -v python3 >/dev/null || skip "python3 is missing (its http.server is the plain static server)"
chromium=""
for c in chromium-headless-shell chromium; do
  if command -v "$c" >/dev/null; then
    chromium="$(command -v "$c")"
    break
  fi
done
[ -n "$chromium" ] || skip "Chromium is missing"

web="${DRAMOR_WEB_BUILD:-$top/build-web}"
DRAMOR_NATIVE_BUILD="$build" "$top/tools/web/build-web.sh" "$web"

# puppeteer-core as the lock file pins it, installed once beside the page.
node_dir="$web/node"
if ! cmp -s "$here/package-lock.json" "$node_dir/package-lock.json" 2>/dev/null ||
   [ ! -d "$node_dir/node_modules/puppeteer-core" ]; then
  mkdir -p "$node_dir"
  cp "$here/package.json" "$here/package-lock.json" "$node_dir/"
  (cd "$node_dir" && npm ci --no-audit --no-fund --loglevel=error >&2)
fi

rm -rf "$out"
mkdir -p "$out"
NODE_PATH="$node_dir/node_modules" node "$here/page_test.js" "$web/site" "$build/dramor-record" "$chromium" "$out"
