#!/usr/bin/env bash
# The terminal host against the window, side by side in one run:
#   bench/terminal.sh [--size COLSxROWS] [--word WORD] [BUILD]
#
# Both play the whole show at the same time: dramor-terminal in a detached
# tmux pane of COLSxROWS cells (default 162x52, 24-bit colour), dramor in a
# window of 960x720 in its own Xvfb (SDL's dummy audio driver). Over a
# window of seconds inside each scene (title 2-12 s, curve scroller 20-150 s,
# picture 158-167 s, end scroller 172-190 s) and over the whole show it gives
# the terminal host's frames (from its DRAMOR_FRAME_LOG: bytes/s, frames/s,
# cells changed a frame) and, from /proc, the window's X requests (bytes/s,
# writes/s), each program's CPU (user + system, % of one core) and that of
# its display server: the tmux server, which draws the pane for a client
# attached in a pseudo-terminal of the same size (as a user's terminal would
# show it; its output is thrown away), and Xvfb.
set -euo pipefail
size=162x52
word=nosound
while [[ "${1:-}" == --* ]]; do
  case "$1" in
    --size) size="$2"; shift 2 ;;
    --word) word="$2"; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
build="$(cd "${1:-build}" && pwd)"
for tool in tmux Xvfb bc; do command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }; done
tmp="$(mktemp -d /tmp/dramor-terminal-bench.XXXXXX)"
sock="$tmp/tmux"
pids=()
cleanup() {
  tmux -S "$sock" kill-server 2>/dev/null || true
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
tick=$(getconf CLK_TCK)
scenes=("title 2 12" "curve 20 150" "picture 158 167" "end 172 190" "show 0 191")

cpu() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }
io() { awk -v k="$2" '$1 == k":" { print $2 }' "/proc/$1/io" 2>/dev/null || echo 0; }
# "terminal-cpu tmux-cpu 0 0 window-cpu xvfb-cpu xbytes xwrites time"
sample() {
  echo "$(cpu "$tpid") $(cpu "$spid") 0 0" \
    "$(cpu "$wpid") $(cpu "$xpid") $(io "$wpid" wchar) $(io "$wpid" syscw) $(date +%s.%N)"
}

cols=${size%x*}; rows=${size#*x}
# The window's X server.
fifo="$tmp/x.fifo"; mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1024x784x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xpid=$!; pids+=("$xpid")
read -r display <"$fifo"

printf 'set -g default-terminal tmux-256color\nset -g status off\n' >"$tmp/tmux.conf"
tmux -S "$sock" -f "$tmp/tmux.conf" new-session -d -x "$cols" -y "$rows" -e COLORTERM=truecolor \
  "sleep 2; cd '$build' && sh -c 'echo \$\$ > $tmp/tpid; DRAMOR_FRAME_LOG=$tmp/frames exec ./dramor-terminal $word'; sleep 100000"
# A client, as a user's terminal: tmux draws the pane for it.
script -q -c "stty cols $cols rows $rows; TERM=xterm-256color tmux -S '$sock' attach" /dev/null >/dev/null 2>&1 </dev/null &
pids+=("$!")
until [[ -s "$tmp/tpid" ]]; do sleep 0.01; done
tpid=$(cat "$tmp/tpid")
(cd "$build" && DISPLAY=":$display" SDL_AUDIODRIVER=dummy exec ./dramor "$word" >/dev/null 2>&1) &
wpid=$!; pids+=("$wpid")
spid=$(tmux -S "$sock" display-message -p '#{pid}')
t0=$(date +%s.%N)

for s in "${scenes[@]}"; do
  set -- $s
  echo "$1 $2 $3" >>"$tmp/order"
done
# Samples at every scene window's edges, in time order.
edges=$(for s in "${scenes[@]}"; do set -- $s; echo "$2"; echo "$3"; done | sort -n -u)
for e in $edges; do
  sleep "$(echo "$t0 + $e - $(date +%s.%N)" | bc -l | sed 's/^-.*/0/')"
  echo "$e $(sample)" >>"$tmp/samples"
done

# The terminal host's frames: it ends with the show and then flushes its log.
for _ in $(seq 100); do [[ -e "/proc/$tpid" ]] || break; sleep 0.1; done
printf '%-8s | %10s %8s %7s %7s %7s | %10s %8s %7s %7s\n' scene "term B/s" frames/s cells "host%" "tmux%" \
  "window B/s" writes/s "host%" "Xvfb%"
for s in "${scenes[@]}"; do
  set -- $s
  read -r fb ff fc < <(awk -v from="$2" -v to="$3" '
    NR == 1 { t0 = $1 }
    { t = ($1 - t0) / 1e9 }
    t >= from && t < to { bytes += $2; frames += 1; cells += $3 }
    END { secs = to - from; printf "%.0f %.1f %.0f\n", bytes / secs, frames / secs, frames ? cells / frames : 0 }' \
    "$tmp/frames")
  awk -v name="$1" -v from="$2" -v to="$3" -v tick="$tick" -v fb="$fb" -v ff="$ff" -v fc="$fc" '
    $1 == from { for (i = 2; i <= NF; ++i) a[i] = $i }
    $1 == to { for (i = 2; i <= NF; ++i) b[i] = $i }
    END {
      secs = b[10] - a[10]
      printf "%-8s | %10d %8.1f %7d %7.2f %7.2f | %10.0f %8.1f %7.2f %7.2f\n", name, fb, ff, fc,
        100 * (b[2] - a[2]) / tick / secs, 100 * (b[3] - a[3]) / tick / secs,
        (b[8] - a[8]) / secs, (b[9] - a[9]) / secs,
        100 * (b[6] - a[6]) / tick / secs, 100 * (b[7] - a[7]) / tick / secs
    }' "$tmp/samples"
done
