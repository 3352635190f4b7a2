#!/usr/bin/env bash
# A message box in a real SDL2 window under Xvfb, answered with real X input
# (xdotool). Without its combination file the demo organ warns while it
# loads: the box is drawn in the console's main window (no window of its
# own), a click beside its OK button leaves it up and the load waiting, a
# click on OK lets the load go on (the combination file is created, the
# console's title comes), and the console then answers its keys.
set -u
bin=$1; src=$2
command -v xwd >/dev/null && command -v python3 >/dev/null || { echo "xwd or python3 missing: test skipped"; exit 77; }
. "$src/tests/peer/xvfb_common.bash"
xvfb_start 181
rm -f "$work/demo"/*.ORG

"$bin" -C "$work/demo" --midi sim --port none 2>"$work/err" &
pid=$!
# The window keeps its first title until the organ has loaded.
win=$(window_named "^INIT$")
[ -n "$win" ] || fail "the main window did not appear"

# The bounding box of the OK button's face (the console's light sea green)
# on the first screen of the main window: "left top right bottom count".
ok_face() {
  xwd -silent -id "$win" -out "$work/shot.xwd" || return 1
  python3 - "$work/shot.xwd" <<'PY'
import struct, sys
d = open(sys.argv[1], 'rb').read()
hs = struct.unpack('>I', d[0:4])[0]
w, h = struct.unpack('>II', d[16:24])
bpp = struct.unpack('>I', d[44:48])[0] // 8
bpl = struct.unpack('>I', d[48:52])[0]
ncol = struct.unpack('>I', d[76:80])[0]
px = d[hs + ncol * 12:]
face = bytes((170, 178, 32))  # blue, green, red
l, t, r, b, n = w, h, -1, -1, 0
for y in range(h):
    row = px[y * bpl:(y + 1) * bpl]
    for x in range(w // 2):
        if row[x * bpp:x * bpp + 3] == face:
            l, t, r, b, n = min(l, x), min(t, y), max(r, x), max(b, y), n + 1
print(l, t, r, b, n)
PY
}

face=""
for i in $(seq 50); do
  face=$(ok_face) || fail "capture failed"
  [ "${face##* }" -gt 1000 ] && break
  sleep 0.2
done
read -r left top right bottom count <<<"$face"
[ "$count" -gt 1000 ] || fail "no OK button drawn in the main window ($face)"
# The button stands on the middle of the first screen.
eval "$(xdotool getwindowgeometry --shell "$win")"
mid=$(( (left + right) / 2 ))
[ $(( mid - WIDTH / 4 )) -ge -4 ] && [ $(( mid - WIDTH / 4 )) -le 4 ] ||
  fail "the box is not on the middle of the first screen (OK at $left..$right, window $WIDTH wide)"
# SDL's own box would be a window of its own, named after the caption.
[ -z "$(xdotool search --name "WARNING COMBINAISON" 2>/dev/null)" ] || fail "the box has a window of its own"
# Until OK, the load waits: no combination file yet.
ls "$work/demo"/*.ORG >/dev/null 2>&1 && fail "the combination file was created before OK"

# Beside the button, on the box: nothing happens.
xdotool mousemove --window "$win" $(( left - 40 )) $(( (top + bottom) / 2 )) click 1
sleep 1
[ "$(ok_face)" = "$face" ] || fail "a click beside OK changed the box"
ls "$work/demo"/*.ORG >/dev/null 2>&1 && fail "a click beside OK closed the box"

xdotool mousemove --window "$win" $(( (left + right) / 2 )) $(( (top + bottom) / 2 )) click 1
for i in $(seq 100); do ls "$work/demo"/*.ORG >/dev/null 2>&1 && break; sleep 0.1; done
ls "$work/demo"/*.ORG >/dev/null 2>&1 || fail "OK did not let the load go on (no combination file)"
titled=$(window_named "Console d'orgue" 50)
[ -n "$titled" ] || fail "the organ did not finish loading after OK"
sleep 0.5
read -r _ _ _ _ after <<<"$(ok_face)"
[ "$after" -lt $(( count / 2 )) ] || fail "the box is still drawn after OK ($after face pixels)"

# The console goes on: a real key reaches its commands (D: the ranks window).
xdotool key --window "$win" d
found=$(window_named "REGISTRES REELS" 50)
[ -n "$found" ] || fail "after the box the D key did not open the REGISTRES REELS window"

kill -TERM $pid
rc=0; wait $pid || rc=$?
pid=""
[ $rc -eq 33 ] || fail "close: exit code $rc instead of 801 (33)"
echo "xvfb_message_box: box drawn in the main window, a click beside OK ignored, OK clicked, console went on"
