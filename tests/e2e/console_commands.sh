#!/usr/bin/env bash
# The demo console driven by its board over MIDI and by the entry windows,
# headless: a stop set by position, store, next and recall commands, TACET,
# a combination number typed on the keypad and a name typed on the name
# keyboard, stored with ENREG. Snapshots of the panel and both windows.
set -u
bin=$1; src=$2
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
[ -f "$src/demo/Options.wri" ] || { echo "demo organ missing"; exit 77; }
out=${CONSOLE_SNAPSHOTS:-$work}

cp -r "$src/demo" "$work/demo"
rm -f "$work/demo/"*.ORG "$work/demo/registre.dat" "$work/demo/O_MOVES.H"

# Keypad keys (window 2) are 50 x 35 from (5, 5), 57 and 39 apart: "1" at
# (30, 100), "2" at (87, 100), "OK" at (144, 139). Name keyboard keys
# (window 3) 51 and 36 apart, 11 a row: MAJ (30, 130), T (285, 58),
# U (387, 58), I (438, 58), OK (438, 130).
cat > "$work/script.txt" <<EOS
midi-out-devices Sampler MIDI
midi-in-devices Teensy MIDI
wait 300
# the board sets stop position 1 (Montre 8) on, then stores combination 0
midi B9 01 10
wait 20
midi BD 00 04
wait 300
# next combination (1, empty), then combination 0 called by number
midi BD 00 02
wait 100
midi BE 00 00
wait 100
snapshot 0 $out/panel.png
# TACET
touch 608 12
wait 300
# combination 12 typed on the keypad
touch 150 20
wait 20
touch 30 100 2
wait 150
touch 87 100 2
wait 150
snapshot 2 $out/keypad.png
touch 144 139 2
wait 50
# its name, then ENREG
touch 265 20
wait 20
touch 30 130 3
touch 285 58 3
wait 150
touch 30 130 3
touch 387 58 3
wait 150
touch 285 58 3
wait 150
touch 285 58 3
wait 150
touch 438 58 3
wait 150
snapshot 3 $out/names.png
touch 438 130 3
wait 50
touch 65 321
wait 300
snapshot 0 $out/panel2.png
EOS
"$bin" -C "$work/demo" --headless --script "$work/script.txt" --midi-log "$work/midi.log" 2>"$work/err"; rc=$?
[ $rc -eq 33 ] || fail "exit code $rc instead of 801 (33): $(cat "$work/err")"
msgs() { cut -d' ' -f2- "$work/midi.log"; }

[ "$(msgs | head -1)" = "BD 01 01" ] || fail "first message sent: $(msgs | head -1)"
# A stop set from the board is not echoed; the store sends nothing either.
next=$(msgs | sed -n '2,40p')
[ "$(echo "$next" | grep -c '^B9 0')" -eq 39 ] || fail "next combination: $(echo "$next" | head -3)"
recall=$(msgs | sed -n '41,79p')
[ "$(echo "$recall" | grep -c .)" -eq 39 ] || fail "recall of 0: $(echo "$recall" | grep -c .) messages"
[ "$(echo "$recall" | grep '^B9 1')" = "B9 10 01" ] || fail "recall of 0: $(echo "$recall" | grep '^B9 1')"
[ "$(msgs | sed -n 80p)" = "BD 0C 00" ] || fail "TACET: $(msgs | sed -n 80p)"
# Keypad, name keyboard and ENREG send nothing.
[ "$(msgs | wc -l)" -eq 80 ] || fail "$(msgs | wc -l) messages instead of 80"

f="$work/demo/Options.ORG"
[ "$(stat -c %s "$f")" -eq 103000 ] || fail "Options.ORG: $(stat -c %s "$f") bytes"
[ "$(od -An -tu1 -j0 -N1 "$f" | tr -d ' ')" -eq 1 ] || fail "combination 0 without the Montre"
name=$(dd if="$f" bs=1 skip=$((39000 + 12 * 64)) count=64 2>/dev/null | tr -d '\0')
[ "$name" = "Tutti" ] || fail "name of combination 12: '$name'"
for p in panel keypad names panel2; do
  head -c 8 "$out/$p.png" | od -An -c | grep -q 'P   N   G' || fail "snapshot $p missing"
done
echo "console_commands: passed"
