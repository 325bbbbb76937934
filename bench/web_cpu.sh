#!/usr/bin/env bash
# bench/web_cpu.sh [WORD]: the CPU of the show's web page in headless Chromium
# over 20 s of the title, against the native window's with the same word in
# the same run (under a private Xvfb; without a sound card SDL's dummy audio
# driver pulls the music in real time, as a device would). Needs the page
# built (build-web/, by tools/web/build-web.sh or the web test) and
# puppeteer-core in build-web/node.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
word="${1:-sb16}"
web="${DRAMOR_WEB_BUILD:-$top/build-web}"
chromium="$(command -v chromium-headless-shell || command -v chromium)"
[ -d "$web/node/node_modules/puppeteer-core" ] || { echo "run the web test first (ctest -L web)" >&2; exit 1; }
exec 3< <(node "$top/tools/web/serve" --port 0 "$web/site")
serve_pid=$!
xvfb_pid=""
show_pid=""
cleanup() {
  for p in "$show_pid" "$xvfb_pid" "$serve_pid"; do [ -n "$p" ] && kill "$p" 2>/dev/null || true; done
}
trap cleanup EXIT
read -r url <&3
NODE_PATH="$web/node/node_modules" node "$top/bench/web_cpu.js" "${url}index.html?$word" "$chromium" 20

# The native window, 20 s of the same title.
exec 4< <(Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp 2>/dev/null)
xvfb_pid=$!
read -r display <&4
tick=$(getconf CLK_TCK)
audio=()
[ -e /dev/snd/pcmC0D0p ] || audio=(env SDL_AUDIODRIVER=dummy)
(cd "$top/build" && DISPLAY=":$display" exec "${audio[@]}" ./dramor "$word" >/dev/null 2>&1) &
show_pid=$!
sleep 20
ticks=$(awk '{ print $14 + $15 }' "/proc/$show_pid/stat")
printf 'native window (%s): CPU over 20 s: %.1f %% of one core\n' "$word" "$(echo "100 * $ticks / $tick / 20" | bc -l)"
