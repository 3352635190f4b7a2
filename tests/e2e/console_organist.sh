#!/usr/bin/env bash
# What an organist notices at the console, headless on the demo organ (and on
# a one-screen copy of it where the screen's size matters): quick touches
# that are all kept, the wheel's direction, the site's program change at the
# first start, SENSITIF on every full redraw, the stop-learning prompt that
# leaves nothing behind, an extension box over a T box, and the input
# monitor's longest line. One case each.
set -u
bin=$1; src=$2
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
[ -f "$src/demo/Options.wri" ] || { echo "demo organ missing"; exit 77; }
out=${CONSOLE_SNAPSHOTS:-$work}
devices='midi-out-devices Sampler MIDI
midi-in-devices Teensy MIDI'

# A fresh copy of the demo organ in $work/$1; with "one", on one screen of
# 640 x 480 pixels, one pixel per logical unit.
organ() {
  cp -r "$src/demo" "$work/$1"
  rm -f "$work/$1/"*.ORG "$work/$1/registre.dat" "$work/$1/O_MOVES.H"
  if [ "${2:-}" = one ]; then sed -i 's/^ECRANS 2 2560 740/ECRANS 1 640 480/' "$work/$1/Options.wri"; fi
}
# run CASE: the script $work/CASE.txt on the organ in $work/CASE.
run() {
  "$bin" -C "$work/$1" --headless --script "$work/$1.txt" --midi-log "$work/$1.log" 2>"$work/$1.err"; local rc=$?
  [ $rc -eq 33 ] || fail "$1: exit code $rc instead of 801 (33): $(cat "$work/$1.err")"
}
msgs() { cut -d' ' -f2- "$work/$1.log"; }
# A combination file for the demo organ (39 stops): combination k has stop k
# of the Grand Orgue on, for k below 8; name 0 is $2.
combinations() {
  python3 - "$1" "${2:-}" <<'PY'
import sys
stops = 39
data = bytearray(1000 * (stops + 64))
for k in range(8):
    data[k * stops + k] = 1
name = sys.argv[2].encode()
data[1000 * stops:1000 * stops + len(name)] = name
open(sys.argv[1], 'wb').write(data)
PY
}
# png lit FILE X0 Y0 X1 Y1 | same FILE1 FILE2 X0 Y0 X1 Y1 | right FILE R G B (pixels).
png() {
  python3 - "$@" <<'PY'
import struct, sys, zlib

def load(path):
    d = open(path, 'rb').read()
    pos, idat = 8, b''
    while pos < len(d):
        n, kind = struct.unpack('>I4s', d[pos:pos + 8])
        body = d[pos + 8:pos + 8 + n]
        if kind == b'IHDR':
            w, h, depth, ctype = struct.unpack('>IIBB', body[:10])
        elif kind == b'IDAT':
            idat += body
        pos += 12 + n
    bpp = {2: 3, 6: 4}[ctype]
    raw, stride = zlib.decompress(idat), w * bpp
    prev, rows = bytearray(stride), []
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * bpp:x * bpp + 3]) for x in range(w)])
        prev = line
    return w, h, rows

what = sys.argv[1]
if what == 'lit':
    w, h, p = load(sys.argv[2])
    x0, y0, x1, y1 = map(int, sys.argv[3:7])
    print(sum(1 for y in range(y0, y1) for x in range(x0, x1) if p[y][x] != (0, 0, 0)))
elif what == 'same':
    _, _, a = load(sys.argv[2])
    _, _, b = load(sys.argv[3])
    x0, y0, x1, y1 = map(int, sys.argv[4:8])
    print(int(all(a[y][x] == b[y][x] for y in range(y0, y1) for x in range(x0, x1))))
elif what == 'right':
    w, h, p = load(sys.argv[2])
    colour = tuple(map(int, sys.argv[3:6]))
    print(w, max([x for y in range(h) for x in range(w) if p[y][x] == colour] or [-1]))
PY
}

# 1. Touches are never lost. Keypad keys 57 apart from "1" at (30, 100),
#    "OK" at (144, 139) (window 2); name keys T (285, 58), U (387, 58),
#    I (438, 58), OK (438, 130) (window 3). "2", "3" and OK come while "1"
#    still shows pressed, "u" and "i" while "t" does.
organ quick
cat > "$work/quick.txt" <<EOS
$devices
wait 300
touch 150 20
wait 20
touch 30 100 2
down 87 100 2
up 87 100 2
down 144 100 2
up 144 100 2
touch 144 139 2
wait 500
touch 265 20
wait 20
touch 285 58 3
down 387 58 3
up 387 58 3
down 438 58 3
up 438 58 3
touch 438 130 3
wait 500
# Montre 8 on, then ENREG: combination 123 holds it under the name typed
touch 354 98
touch 65 321
wait 300
EOS
run quick
f="$work/quick/Options.ORG"
[ "$(od -An -tu1 -j $((123 * 39)) -N1 "$f" | tr -d ' ')" = 1 ] || fail "touches: combination 123 without the Montre (digits lost)"
name=$(dd if="$f" bs=1 skip=$((39000 + 123 * 64)) count=64 2>/dev/null | tr -d '\0')
[ "$name" = "tui" ] || fail "touches: name '$name' instead of 'tui'"

# 2. The wheel goes the way it is turned, whatever the size of its step.
#    Combination k holds stop k + 1 of the Grand Orgue alone; ENVOI (165, 321)
#    touched off and on again announces every stop, the one on among them.
organ wheel
combinations "$work/wheel/Options.ORG"
deltas="120 240 30 0 -30 -240 -120"
expected="2 3 4 4 3 2 1"
{ echo "$devices"; echo "wait 300"
  for d in $deltas; do printf 'wheel %s\ntouch 165 321\ntouch 165 321\n' "$d"; done; } > "$work/wheel.txt"
run wheel
got=$(msgs wheel | sed -n 's/^B9 10 0\(.\)$/\1/p' | tr '\n' ' ' | sed 's/ $//')
[ "$got" = "$expected" ] || fail "wheel $deltas: stops $got instead of $expected"

# 3. The site's program change reaches the sampler at the first start, when
#    the output opens after the combinations were loaded.
organ site
combinations "$work/site/Options.ORG" NORDAUBE
printf '%s\nwait 300\n' "$devices" > "$work/site.txt"
run site
[ "$(msgs site | grep -c '^C8 01$')" -eq 1 ] || fail "NORDAUBE program change: $(msgs site | head -3)"
[ "$(msgs site | head -1)" = "C8 01" ] || fail "first message: $(msgs site | head -1)"

# 4. SENSITIF (picture of 100 x 36 pixels at logical (340, 310), pixels
#    (680, 478)) is on the panel from the start and after a piston.
organ sensitif
cat > "$work/sensitif.txt" <<EOS
$devices
wait 300
snapshot 0 $out/sensitif_start.png
touch 189 276
wait 100
snapshot 0 $out/sensitif_piston.png
EOS
run sensitif
for p in start piston; do
  lit=$(png lit "$out/sensitif_$p.png" 682 480 778 512)
  [ "$lit" -gt 2000 ] || fail "SENSITIF missing ($p): $lit pixels lit"
done

# 6. An extension box over a T box: Plein-Jeu III (Grand Orgue, number 6,
#    two boxes) at (394, 143), 48 x 46; its T box (394..406, 189..196) lies
#    inside its box 1 (394..406, 189..198). The press sets box 1 alone; the
#    stop's next touch carries it (state 3).
organ boxes
cat > "$work/boxes.txt" <<EOS
$devices
wait 300
touch 398 193
touch 418 166
EOS
run boxes
[ "$(msgs boxes | sed 1d | tr '\n' ' ')" = "B9 30 06 " ] || fail "extension box over the T box: $(msgs boxes | sed 1d | tr '\n' ' ')"

# 5. The stop-learning prompt on one screen of 640 pixels, where its texts
#    run past 150 units: the box at (200, 180) holds them, and once it is
#    closed (CANCEL at (230, 215), then OK at (300, 215) twice) the panel
#    there is as before. The right press lands on no stop. A press that the
#    prompt answers and stays open after is given as down and up: a touch's
#    release would wait for a pass that never comes while it waits.
organ prompt one
cat > "$work/prompt.txt" <<EOS
$devices
wait 300
snapshot 0 $out/prompt_before.png
rtouch 620 300
wait 50
snapshot 0 $out/prompt_open.png
touch 230 215
wait 150
rtouch 620 300
wait 50
down 300 215
up 300 215
wait 150
snapshot 0 $out/prompt_second.png
down 300 215
up 300 215
wait 300
snapshot 0 $out/prompt_after.png
EOS
run prompt
[ "$(png same "$out/prompt_before.png" "$out/prompt_after.png" 190 170 640 230)" = 1 ] ||
  fail "stop-learning prompt: the panel keeps a trace of the box"
# The text of the open box ends inside it: white, then blue before the frame.
[ "$(png lit "$out/prompt_open.png" 351 182 640 218)" -gt 0 ] || fail "prompt: text expected beyond 150 units"

# 7. The input monitor on one screen of 640 pixels shows its longest line
#    whole: the last white pixel of the text stands clear of the window's
#    right edge. Menu (60, 10), INPUT MONITOR (60, 150).
organ monitor one
cat > "$work/monitor.txt" <<EOS
$devices
wait 300
touch 60 10
touch 60 150
wait 50
midi BA 7F 7D
wait 50
snapshot 4 $out/monitor.png
EOS
run monitor
read -r width right <<< "$(png right "$out/monitor.png" 255 255 255)"
[ "$right" -gt 100 ] || fail "monitor: no line ($right)"
[ "$right" -lt $((width - 3)) ] || fail "monitor: line cut off (text up to $right, window of $width pixels)"
echo "console_organist: passed"
