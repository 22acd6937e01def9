#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Remakes the README's pictures from the real program under a private Xvfb: the main window
# after a few numbers clicked on the table, and the statistics window.
# Usage: scripts/screenshots.sh [PROGRAM] [OUTDIR]   (defaults: build/release/bin/vostrel, docs)
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/release/bin/vostrel}
out=${2:-docs}
for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "screenshots: needs $tool (bash scripts/setup.sh)" >&2; exit 2; }
done
[ -x "$program" ] || { echo "screenshots: build the program first ($program)" >&2; exit 2; }
mkdir -p "$out"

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
