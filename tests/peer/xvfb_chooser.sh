#!/usr/bin/env bash
# The file chooser in a real SDL2 window under Xvfb, with real X input
# (xdotool): a click unfolds the menu, a click on "Save Combinaison As" opens
# the chooser, the name is typed on the real keyboard and Return confirms it;
# then "Exit" and a click on the farewell screen end the program.
set -u
bin=$1; src=$2
. "$src/tests/peer/xvfb_common.bash"
xvfb_start 121
console_start
eval "$(xdotool getwindowgeometry --shell "$win")"
# A click at a logical point: two screens of 640 x 480 across the window.
click() {
  xdotool mousemove --window "$win" $(($1 * WIDTH / 1280)) $(($2 * HEIGHT / 480)) click 1
  sleep 1  # a sanitized build under a loaded machine needs the time to draw
}

click 60 10    # Menu
click 60 90    # Save Combinaison As
xdotool type --window "$win" --delay 50 essai
xdotool key --window "$win" Return
for i in $(seq 100); do [ -f "$work/demo/essai.ORG" ] && break; sleep 0.1; done
sleep 0.2
[ -f "$work/demo/essai.ORG" ] || fail "essai.ORG was not written: $(ls "$work/demo")"
[ "$(stat -c %s "$work/demo/essai.ORG")" -eq "$(stat -c %s "$work/demo/Options.ORG")" ] \
  || fail "essai.ORG does not have the combination file's size"

click 60 10    # Menu
click 60 190   # Exit
sleep 0.5
# The farewell screen waits for the button to be seen held down: a finger's
# touch, not an instant click.
# A slow (sanitized) build may still be drawing it: touch again if needed.
for touch in 1 2 3; do
  xdotool mousemove --window "$win" $((300 * WIDTH / 1280)) $((300 * HEIGHT / 480)) mousedown 1
  sleep 0.5
  xdotool mouseup 1
  for i in $(seq 30); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  kill -0 $pid 2>/dev/null || break
done
kill -0 $pid 2>/dev/null && fail "the farewell screen did not take the touch"
rc=0
wait $pid || rc=$?
pid=""
[ $rc -eq 0 ] || fail "Exit: exit code $rc instead of 0"
echo "xvfb_chooser: chooser drawn, name typed on the keyboard, ended by Exit"
