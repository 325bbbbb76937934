#!/usr/bin/env bash
# bench/web_cpu.sh [WORD]: the CPU of the show's web page in headless Chromium
# over 20 s of the title, against the native window's (bench/sdl_host.sh
# --quick, nosound) in the same run. Needs the page built (build-web/, by
# tools/web/build-web.sh or the web test) and puppeteer-core in build-web/node.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
word="${1:-sb16}"
web="${DRAMOR_WEB_BUILD:-$top/build-web}"
chromium="$(command -v chromium-headless-shell || command -v chromium)"
[ -d "$web/node/node_modules/puppeteer-core" ] || { echo "run the web test first (ctest -L web)" >&2; exit 1; }
exec 3< <(node "$top/tools/web/serve" --port 0 "$web/site")
serve_pid=$!
trap 'kill "$serve_pid" 2>/dev/null || true' EXIT
read -r url <&3
NODE_PATH="$web/node/node_modules" node "$top/bench/web_cpu.js" "${url}index.html?$word" "$chromium" 20
echo "native window (bench/sdl_host.sh --quick):"
"$top/bench/sdl_host.sh" --quick "$top/build" | grep -E "CPU|retraces"
