#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Remakes the README's pictures from the real program: the pictures vostrel-sim draws (with the
# README's own commands), then under a private Xvfb the main window after a few numbers clicked
# on the table, and the statistics window.
# Usage: scripts/screenshots.sh [--plots] [PROGRAM] [OUTDIR]
#   (defaults: build/release/bin/vostrel, docs; vostrel-sim is taken from beside PROGRAM;
#   --plots makes only vostrel-sim's pictures, which need no display)
set -euo pipefail
cd "$(dirname "$0")/.."
plots_only=
if [ "${1:-}" = --plots ]; then plots_only=1; shift; fi
program=${1:-build/release/bin/vostrel}
out=${2:-docs}
sim=$(dirname "$program")/vostrel-sim
[ -x "$sim" ] || { echo "screenshots: build the program first ($sim)" >&2; exit 2; }
mkdir -p "$out"
plot() { # NAME ARGS...: one picture of vostrel-sim
  local name=$1
  shift
  "$sim" "$@" --plot "$out/$name" >/dev/null
}
plot plot-game.png --spins 5000 --max-bet 640 --seed 42 --bankroll 3000
plot plot-monte-carlo.png --games 2000 --spins 1000 --seed 7 --bankroll 1000
plot plot-sweep-chart.png --games 2000 --spins 1000 --seed 7 --sweep repeats=1..8
plot plot-sweep-map.png --games 2000 --spins 1000 --seed 7 --sweep repeats=2..5 \
  --sweep max-bet=160,320 --sweep-figure bankroll-95
plot plot-sweep-edge.png --games 2000 --spins 1000 --seed 7 --sweep repeats=2..5 \
  --sweep max-bet=160,320,640,10240 --sweep-figure edge
plot plot-fairness.png --spins 3700 --seed 1 --fairness
echo "screenshots: $out/plot-fairness.png $out/plot-game.png $out/plot-monte-carlo.png $out/plot-sweep-chart.png" \
  "$out/plot-sweep-map.png $out/plot-sweep-edge.png"
[ -z "$plots_only" ] || exit 0

for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "screenshots: needs $tool (bash scripts/setup.sh)" >&2; exit 2; }
done
[ -x "$program" ] || { echo "screenshots: build the program first ($program)" >&2; exit 2; }

display=150
while [ -e /tmp/.X11-unix/X$display ]; do display=$((display + 1)); done
export DISPLAY=:$display
unset QT_QPA_PLATFORM
Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
app=
trap 'kill $app $xvfb 2>/dev/null || true; wait 2>/dev/null || true' EXIT
sleep 1
"$program" >/dev/null 2>&1 &
app=$!

window() { # waits for a visible window with this exact title
  for _ in $(seq 50); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
  done
  echo "screenshots: no window '$1'" >&2
  return 1
}

main=$(window Vostrel)
click() { # client coordinates of the main window
  eval "$(xdotool getwindowgeometry --shell "$main")"
  xdotool mousemove $((X + $1)) $((Y + $2)) click 1
  sleep 0.3
}
# The table sits at 123, 20 in the window: a few numbers, row by row.
for spot in 30,50 97,77 150,104 30,131 97,158 150,186 30,213 97,240 150,268 30,295 97,322 \
            150,350 97,30 30,77 150,50 97,131 30,186 150,240 97,295 30,350 150,159 97,213; do
  click $((123 + ${spot%,*})) $((20 + ${spot#*,}))
done
sleep 0.5
import -window "$main" "$out/main-window.png"

click 221 468 # "Statistics"
stats=$(window Statistics)
sleep 0.5
import -window "$stats" "$out/statistics-window.png"
echo "screenshots: $out/main-window.png $out/statistics-window.png"
