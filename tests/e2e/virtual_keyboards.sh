#!/usr/bin/env bash
# The virtual keyboards of the demo organ, headless: V shows them, touches in
# window 1 latch keys that sound the drawn stop's pipes on the relay cards
# and go to the sampler as notes on the keyboard's channel; the arrow keys
# move the cursor note; closing the window, then reloading the organ, let go
# of every key still held, note-offs first. Snapshot of the keyboards.
# KEEP=DIR keeps the organ, script, logs and snapshot in DIR for a look.
set -u
bin=$1; src=$2
work=${KEEP:-$(mktemp -d)}; [ -n "${KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
[ -f "$src/demo/Options.wri" ] || { echo "demo organ missing"; exit 77; }
out=${CONSOLE_SNAPSHOTS:-$work}

rm -rf "$work/demo"
cp -r "$src/demo" "$work/demo"
rm -f "$work/demo/"*.ORG "$work/demo/registre.dat" "$work/demo/O_MOVES.H"

# Four keyboards: keyboard 0 at (60, 111), the pedalboard at (60, 158). A
# slot is 9 units wide; the black keys take the top 18 units of 30.
# Montre 8 (stop 1) sounds keyboard 0 key for key on the card at 07, whose
# byte at sub-address 3 carries pipe 4 in bit 7 and at 6 pipe 1.
cat > "$work/script.txt" <<'EOS'
midi-in-devices Teensy MIDI
midi-out-devices Sampler MIDI
wait 300
midi B9 01 10
wait 20
key 86
wait 20
# E (key 4) and C# (key 1) of keyboard 0; E let go by a second touch
touch 82 135 1
wait 20
touch 73 120 1
wait 20
touch 82 135 1
wait 20
# the low C of the pedalboard, then arrow up: its cursor moves to C#
touch 64 183 1
wait 20
key 38
wait 20
snapshot 1 SNAP
# closing the window lets go of C# on keyboard 0 and C# on the pedalboard
close 1
wait 20
# held again, then the organ is reloaded from the menu
key 86
wait 20
touch 82 135 1
wait 20
touch 60 10
touch 60 30
choose Options.wri
wait 300
EOS
sed -i "s|SNAP|$out/virtual_keyboards.png|" "$work/script.txt"
"$bin" -C "$work/demo" --headless --script "$work/script.txt" --midi-log "$work/midi.log" \
  --port-log "$work/port.log" 2>"$work/err"; rc=$?
[ $rc -eq 33 ] || fail "exit code $rc instead of 801 (33): $(tail -3 "$work/err")"
[ -s "$out/virtual_keyboards.png" ] || fail "no snapshot of window 1"

# Notes only (status 8n and 9n), in order.
notes=$(cut -d' ' -f2- "$work/midi.log" | grep '^[89]' | tr '\n' ,)
expected="90 28 64,90 25 64,80 28 00,93 24 64,83 24 00,93 25 64,80 25 00,83 25 00,90 28 64,80 28 00,"
[ "$notes" = "$expected" ] || fail "notes sent: $notes instead of $expected"
# The last note-off leaves before the reloaded organ's general cancel.
off=$(cut -d' ' -f2- "$work/midi.log" | grep -n '^80 28 00' | tail -1 | cut -d: -f1)
cancel=$(cut -d' ' -f2- "$work/midi.log" | grep -n '^BD 01 01' | tail -1 | cut -d: -f1)
[ "$(cut -d' ' -f2- "$work/midi.log" | grep -c '^BD 01 01')" -eq 2 ] || fail "the organ was not reloaded"
[ "$off" -lt "$cancel" ] || fail "the note is not released before the reload"

# Card bytes as address:data, one bus cycle of fourteen writes each.
awk '(NR - 1) % 14 == 2 { a = $3 } (NR - 1) % 14 == 8 { print a ":" $3 }' "$work/port.log" > "$work/bytes"
seq03=$(grep '^03:' "$work/bytes" | uniq | tr '\n' ' ')
seq06=$(grep '^06:' "$work/bytes" | uniq | tr '\n' ' ')
# E sounds, is let go, sounds again; the reload leaves the cards to the new
# organ, which writes them all released.
[ "$seq03" = "03:FF 03:7F 03:FF 03:7F 03:FF " ] || fail "pipe 4 of the Montre: $seq03"
# C# sounds until the window is closed.
[ "$seq06" = "06:FF 06:7F 06:FF " ] || fail "pipe 1 of the Montre: $seq06"
echo "virtual_keyboards: passed"
