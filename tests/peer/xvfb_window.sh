#!/usr/bin/env bash
# A real SDL2 window under Xvfb, driven with real X input events (xdotool):
# the console's main window appears with the demo organ drawn in it, a real
# key press reaches the keyboard command step (D opens the ranks window), a
# real click reaches the pointer dispatch (the menu unfolds), and a SIGTERM
# closes the console the way closing its window does (combinations saved).
# Left alone, the window's loop still refreshes the relay cards on the
# simulated port: an idle window must not starve the bus.
set -u
bin=$1; src=$2
command -v xwd >/dev/null || { echo "xwd missing: test skipped"; exit 77; }
. "$src/tests/peer/xvfb_common.bash"
xvfb_start 90
console_start --port sim --port-log "$work/port.log"

# Count the lit pixels of the main window (xwd: 32-bit pixels after its header).
lit() {
  xwd -silent -id "$win" -out "$work/shot.xwd" || return 1
  python3 - "$work/shot.xwd" "$@" <<'PY'
import struct, sys
d = open(sys.argv[1], 'rb').read()
hs = struct.unpack('>I', d[0:4])[0]
w, h = struct.unpack('>II', d[16:24])
bpl = struct.unpack('>I', d[48:52])[0]
ncol = struct.unpack('>I', d[76:80])[0]
px = d[hs + ncol * 12:]
x0, y0, x1, y1 = [int(v) for v in sys.argv[2:6]] if len(sys.argv) > 5 else (0, 0, w, h)
n = 0
for y in range(y0, min(y1, h)):
    row = px[y * bpl:(y + 1) * bpl]
    for x in range(x0, min(x1, w)):
        if row[x * 4:x * 4 + 3] != b'\0\0\0':
            n += 1
print(n)
PY
}
total=$(lit) || fail "capture failed"
[ "$total" -gt 10000 ] || fail "window almost empty ($total pixels lit)"

# A real click on the menu button (logical 0..120 x 0..20, top-left corner).
before=$(lit 0 0 400 400)
xdotool mousemove --window "$win" 60 10 click 1
sleep 1
after=$(lit 0 0 400 400)
[ "$after" != "$before" ] || fail "the click changed nothing in the menu area ($before pixels)"

# A real key press: D opens the output ranks window.
xdotool key --window "$win" d
found=$(window_named "REGISTRES REELS" 50)
[ -n "$found" ] || fail "the D key did not open the REGISTRES REELS window"

# Idle (no input for a second): passes keep writing every rank to the cards,
# at least every 10 ms; a pass on the demo organ is 2,688 port writes (112 per
# rank). The floor of 20 passes a second leaves room for a loaded machine.
sleep 1
a=$(wc -l < "$work/port.log"); sleep 1; b=$(wc -l < "$work/port.log")
[ $(( b - a )) -ge $(( 20 * 2688 )) ] ||
  fail "idle window: $(( b - a )) port accesses in one second, the relay cards are no longer refreshed"

kill -TERM $pid
rc=0; wait $pid || rc=$?
pid=""
[ $rc -eq 33 ] || fail "close: exit code $rc instead of 801 (33)"
[ -n "$(find "$work/demo" -name '*.ORG' -newer "$work/err")" ] || fail "the combinations were not saved"
echo "xvfb_window: window, click, key and close checked"
