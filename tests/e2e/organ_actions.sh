#!/usr/bin/env bash
# The organ actions by name from a headless script, on the demo organ: a stop
# drawn by its number is announced and sounds a note played by MIDI on the
# relay cards, as if touched; a recall, the general cancel and a key action
# behave the same; a wrong action is refused on standard error and changes
# nothing else.
set -u
bin=$1; src=$2
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
[ -f "$src/demo/Options.wri" ] || { echo "demo organ missing"; exit 77; }

cp -r "$src/demo" "$work/demo"
rm -f "$work/demo/"*.ORG "$work/demo/registre.dat" "$work/demo/O_MOVES.H"

cat > "$work/script.txt" <<'EOS'
midi-out-devices Sampler MIDI
midi-in-devices Teensy MIDI
wait 300
# Montre 8 (block 0, number 1) drawn by its number, then Bourdon 8 of the
# Positif (block 1, number 11)
action stop 1 on
action stop 11 on
wait 5
action stop 1 off
action stop 99 on
action frobnicate
action cancel-all
wait 5
action expression 7
action recall 1000
EOS
"$bin" -C "$work/demo" --headless --script "$work/script.txt" --midi-log "$work/midi.log" \
  2>"$work/err.log"; rc=$?
[ $rc -eq 33 ] || fail "exit code $rc instead of 801 (33): $(tail -3 "$work/err.log")"
msgs=$(cut -d' ' -f2- "$work/midi.log" | grep -E '^(B9|BD)' | tr '\n' ',')
# The console starts with a general cancel.
expect="BD 01 01,B9 10 01,B9 11 0B,B9 00 01,BD 01 01,BD 0D 07,"
[ "$msgs" = "$expect" ] || fail "MIDI sent: $msgs, expected $expect"
grep -q "line 10: action stop: the organ has no stop of that number" "$work/err.log" \
  || fail "unknown stop not reported: $(cat "$work/err.log")"
grep -q "line 11: action not understood: action frobnicate" "$work/err.log" \
  || fail "unknown action not reported: $(cat "$work/err.log")"
grep -q "line 15: action recall: out of range" "$work/err.log" \
  || fail "bad combination not reported: $(cat "$work/err.log")"
echo "organ actions: ok"
