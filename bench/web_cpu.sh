#!/usr/bin/env bash
# bench/web_cpu.sh [WORD [RUNS]]: the CPU of the show's web page in headless
# Chromium against the native window's, over the same spans of the show (the
# title from 1 s to 12 s, the curve scroller from 14 s to 34 s), and the
# browser's own floor (a page that draws a 320 x 200 picture changing every
# animation frame, as the show's page draws it, with no show behind it), RUNS
# times (default 3) one after the other, then a table of them side by side.
# The window runs under a private Xvfb; without a sound card SDL's dummy
# audio driver pulls the music in real time, as a device would. Needs the
# page built (build-web/, by tools/web/build-web.sh or the web test) and
# puppeteer-core in build-web/node.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
word="${1:-sb16}"
runs="${2:-3}"
web="${DRAMOR_WEB_BUILD:-$top/build-web}"
chromium="$(command -v chromium-headless-shell || command -v chromium)"
[ -d "$web/node/node_modules/puppeteer-core" ] || { echo "run the web test first (ctest -L web)" >&2; exit 1; }
spans=(1-12 14-34)
exec 3< <(exec node "$top/tools/web/serve" --port 0 "$web/site")
serve_pid=$!
xvfb_pid=""
show_pid=""
cleanup() {
  for p in "$show_pid" "$xvfb_pid" "$serve_pid"; do [ -n "$p" ] && kill "$p" 2>/dev/null || true; done
}
trap cleanup EXIT
read -r url <&3
exec 4< <(exec Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp 2>/dev/null)
xvfb_pid=$!
read -r display <&4
tick=$(getconf CLK_TCK)
audio=()
[ -e /dev/snd/pcmC0D0p ] || audio=(env SDL_AUDIODRIVER=dummy)

# CPU of a process in per cent of one core between FROM and TO seconds after
# it started.
native_spans() {
  (cd "$top/build" && DISPLAY=":$display" exec "${audio[@]}" ./dramor "$word" >/dev/null 2>&1) &
  show_pid=$!
  local started now from to t0 t1
  started=$(date +%s.%N)
  for span in "${spans[@]}"; do
    from=${span%-*}
    to=${span#*-}
    now=$(date +%s.%N)
    sleep "$(echo "$started + $from - $now" | bc -l)"
    t0=$(awk '{ print $14 + $15 }' "/proc/$show_pid/stat")
    now=$(date +%s.%N)
    sleep "$(echo "$started + $to - $now" | bc -l)"
    t1=$(awk '{ print $14 + $15 }' "/proc/$show_pid/stat")
    printf '%s %.1f\n' "$span" "$(echo "100 * ($t1 - $t0) / $tick / ($to - $from)" | bc -l)"
  done
  kill "$show_pid"
  wait "$show_pid" 2>/dev/null || true
  show_pid=""
}

declare -A web native floor
for run in $(seq 1 "$runs"); do
  echo "run $run: the page ($word)" >&2
  while read -r span cpu rest; do
    if [ "$span" = seen ]; then echo "  page saw $cpu $rest" >&2; else web[$run,$span]=$cpu; fi
  done < <(NODE_PATH="$web/node/node_modules" node "$top/bench/web_cpu.js" "$chromium" show "${url}index.html?$word" "${spans[@]}")
  echo "run $run: the browser's floor" >&2
  floor[$run]=$(NODE_PATH="$web/node/node_modules" node "$top/bench/web_cpu.js" "$chromium" floor 20 | awk '{ print $2 }')
  echo "run $run: the native window ($word)" >&2
  while read -r span cpu; do native[$run,$span]=$cpu; done < <(native_spans)
done

echo
echo "CPU, per cent of one core ($word; title ${spans[0]} s, curve scroller ${spans[1]} s after the start)"
printf '%-4s | %-10s %-10s %-7s | %-10s %-10s %-7s | %s\n' run "page title" "window" ratio "page curve" "window" ratio "browser floor"
for run in $(seq 1 "$runs"); do
  line=$(printf '%-4s' "$run")
  for span in "${spans[@]}"; do
    p=${web[$run,$span]}
    n=${native[$run,$span]}
    r=$(echo "if ($n > 0) $p / $n else 0" | bc -l)
    line+=$(printf ' | %-10s %-10s %-7.1f' "$p" "$n" "$r")
  done
  line+=$(printf ' | %s' "${floor[$run]}")
  echo "$line"
done
