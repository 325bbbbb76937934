#!/usr/bin/env bash
# CPU and wakeups of the window program, per thread and per scene, against a
# reference build run at the same time:
#   bench/sdl_cpu.sh [--sizes "960x720 1280x960 1920x1080"] [--words "nosound sb16"]
#                    [--scenes "title 2 12,curve 20 50"] [--no-shm] NEW_BUILD [OLD_BUILD]
#
# For each size and word, both programs play the whole show side by side,
# each in its own Xvfb of that size (1920x1080 is shown fullscreen, F11; the
# other sizes are the window's client size), with SDL's dummy audio driver
# (it takes audio at the device's pace, like a real card; SDL_AUDIODRIVER in
# the environment chooses another, e.g. pulse with PULSE_SERVER set). Over a window of
# seconds inside each scene (title 2-12 s, curve scroller 20-50 s, picture
# 158-167 s, end scroller 172-190 s) it reads each thread's user + system time
# and its context switches (voluntary + involuntary: the times it woke) from
# /proc, and prints a table: % of one core and wakeups per second, per thread
# and in all, for both builds, and NEW/OLD ratios.
set -euo pipefail
sizes="960x720 1280x960 1920x1080"
words="nosound sb16"
# Xvfb's options beyond the screen: --no-shm takes away X shared memory, as a
# remote display has none, so that the window draws into its own surface.
x_options=()
while [[ "${1:-}" == --* ]]; do
  case "$1" in
    --sizes) sizes="$2"; shift 2 ;;
    --words) words="$2"; shift 2 ;;
    --scenes) scene_list="$2"; shift 2 ;;
    --no-shm) x_options=(-extension MIT-SHM); shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
[[ $# -ge 1 ]] || { echo "usage: $0 [--sizes LIST] [--words LIST] NEW_BUILD [OLD_BUILD]" >&2; exit 2; }
builds=("$(cd "$1" && pwd)")
[[ $# -ge 2 ]] && builds+=("$(cd "$2" && pwd)")
for tool in Xvfb xdotool; do command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }; done
tmp="$(mktemp -d)"
jobs_=()
cleanup() {
  for p in "${jobs_[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# scene name, first and last second of its window
IFS=, read -r -a scenes <<<"${scene_list:-title 2 12,curve 20 50,picture 158 167,end 172 190}"
tick=$(getconf CLK_TCK)

# Per-thread "name ticks switches" lines of a process.
sample() {
  local pid="$1" t
  for t in /proc/"$pid"/task/*; do
    local name ticks sw
    name=$(tr ' ' '_' <"$t/comm" 2>/dev/null) || continue
    ticks=$(awk '{ print $14 + $15 }' "$t/stat" 2>/dev/null) || continue
    sw=$(awk '/^(non)?voluntary_ctxt_switches/ { s += $2 } END { print s }' "$t/status" 2>/dev/null) || continue
    [[ "${t##*/}" == "$pid" ]] && name=main
    echo "${t##*/} $name $ticks $sw"
  done
}

# start_x W H: an Xvfb of that size; sets n (its display) and xpid.
start_x() {
  local fifo="$tmp/x.$BASHPID"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$1x$2x24" -nolisten tcp "${x_options[@]}" 3>"$fifo" >/dev/null 2>&1 &
  xpid=$!
  read -r n <"$fifo"
  rm -f "$fifo"
}

# run BUILD SIZE WORD TAG: plays the show, samples each scene's window into
# $tmp/TAG.SCENE.{a,b}
run() {
  local build="$1" size="$2" word="$3" tag="$4" w h n xpid prog
  w=${size%x*}; h=${size#*x}
  prog="$build/dramor"; [[ -x "$prog" ]] || prog="$build/dramor-plain"
  if [[ "$size" == 1920x1080 ]]; then start_x 1920 1080; else start_x "$((w + 64))" "$((h + 64))"; fi
  (cd "$build" && DISPLAY=":$n" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" exec "$prog" "$word" >/dev/null 2>&1) &
  local pid=$!
  trap 'kill "$pid" "$xpid" 2>/dev/null || true' EXIT
  local t0 win=""
  t0=$(date +%s.%N)
  for _ in $(seq 100); do
    win=$(DISPLAY=":$n" xdotool search --pid "$pid" 2>/dev/null | head -n 1) && [[ -n "$win" ]] && break
    sleep 0.1
  done
  if [[ -n "$win" ]]; then
    if [[ "$size" == 1920x1080 ]]; then
      # Xvfb has no window manager: windowactivate fails there and SDL's
      # desktop fullscreen does not resize the window, so the window is also
      # given the whole screen, the same drawable a fullscreen window has.
      DISPLAY=":$n" xdotool windowfocus --sync "$win" key F11 2>/dev/null || true
      DISPLAY=":$n" xdotool windowmove "$win" 0 0 windowsize "$win" "$w" "$h" 2>/dev/null || true
    else
      DISPLAY=":$n" xdotool windowsize "$win" "$w" "$h" 2>/dev/null || true
    fi
  fi
  local s
  for s in "${scenes[@]}"; do
    set -- $s
    local name="$1" from="$2" to="$3"
    sleep "$(echo "$t0 + $from - $(date +%s.%N)" | bc -l | sed 's/^-.*/0/')"
    sample "$pid" >"$tmp/$tag.$name.a"
    date +%s.%N >"$tmp/$tag.$name.ta"
    sleep "$(echo "$t0 + $to - $(date +%s.%N)" | bc -l | sed 's/^-.*/0/')"
    sample "$pid" >"$tmp/$tag.$name.b"
    date +%s.%N >"$tmp/$tag.$name.tb"
  done
  kill -INT "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  kill "$xpid" 2>/dev/null || true
}

# report TAG SCENE: "cpu% wakeups/s" in all, then per thread
report() {
  local tag="$1" scene="$2" secs
  secs=$(echo "$(cat "$tmp/$tag.$scene.tb") - $(cat "$tmp/$tag.$scene.ta")" | bc -l)
  awk -v secs="$secs" -v tick="$tick" '
    FNR == NR { t0[$1] = $3; s0[$1] = $4; next }
    { name[$1] = $2; dt = $3 - t0[$1]; ds = $4 - s0[$1]; cpu += dt; sw += ds
      per = per sprintf(" %s %.2f%%/%.0f", $2, 100 * dt / tick / secs, ds / secs) }
    END { printf "%.2f %.0f%s\n", 100 * cpu / tick / secs, sw / secs, per }' \
    "$tmp/$tag.$scene.a" "$tmp/$tag.$scene.b"
}

printf '%-10s %-8s %-8s %22s %22s %14s   %s\n' size word scene "new %core wake/s" "old %core wake/s" "ratio cpu/wake" "new per thread (%core/wakeups per s) | old per thread"
for size in $sizes; do
  for word in $words; do
    run "${builds[0]}" "$size" "$word" new &
    j1=$!
    jobs_=("$j1")
    if [[ ${#builds[@]} -gt 1 ]]; then run "${builds[1]}" "$size" "$word" old & j2=$!; jobs_+=("$j2"); else j2=""; fi
    wait "$j1"; [[ -n "$j2" ]] && wait "$j2"
    for s in "${scenes[@]}"; do
      set -- $s
      read -r nc nw nper < <(report new "$1")
      oc="-"; ow="-"; ratio="-"; oper=""
      if [[ ${#builds[@]} -gt 1 ]]; then
        read -r oc ow oper < <(report old "$1")
        oper=" |$oper"
        ratio=$(awk -v a="$nc" -v b="$oc" -v c="$nw" -v d="$ow" 'BEGIN { printf "%.2f/%.2f", (b > 0 ? a / b : 0), (d > 0 ? c / d : 0) }')
      fi
      printf '%-10s %-8s %-8s %13s %8s %13s %8s %14s  %s\n' "$size" "$word" "$1" "$nc" "$nw" "$oc" "$ow" "$ratio" "$nper$oper"
    done
  done
done
