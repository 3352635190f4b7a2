#!/usr/bin/env bash
# The demo organ's stop panel played by touch, headless: stop messages with
# their block and extension bits, PRESETS and APPEL stops, ENREG and the
# pistons, and the combination file written when the console closes.
set -u
bin=$1; src=$2
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
[ -f "$src/demo/Options.wri" ] || { echo "demo organ missing"; exit 77; }

cp -r "$src/demo" "$work/demo"
rm -f "$work/demo/"*.ORG "$work/demo/registre.dat" "$work/demo/O_MOVES.H"

# Demo layout (logical units): stops 48 x 46 with gaps 16 and 22, four a row.
# Grand Orgue (block 0) from (330, 75), Positif (block 1) from (690, 75),
# Pédale (block 3) from (40, 75), Tirasses (block 4) from (744, 262).
# Pistons 40 wide every 43 units from (40, 262); ENREG at (40, 310).
cat > "$work/script.txt" <<'EOS'
midi-out-devices Sampler MIDI
midi-in-devices Teensy MIDI
wait 300
# Montre 8 (block 0, number 1) on then off
touch 354 98
touch 354 98
# Plein-Jeu III (block 0, number 6): extension box 2, then the stop on and off
touch 412 197
touch 418 166
touch 418 166
# Bourdon 8 of the Positif (block 1, number 11), Tirasse G.O. (block 4, number 41)
touch 714 98
touch 768 285
touch 354 98
# ENREG: combination 0 holds these three stops
touch 65 321
wait 300
# piston 3: an empty combination, every stop announced off
touch 189 276
wait 100
# Montre 8 alone into combination 3
touch 354 98
touch 65 321
wait 300
# piston 0 again: the three stops come back
touch 59 276
wait 100
# Tutti (PRESETS:10) springs back off after recalling combination 10
touch 192 166
wait 200
EOS
"$bin" -C "$work/demo" --headless --script "$work/script.txt" --midi-log "$work/midi.log" 2>"$work/err"; rc=$?
[ $rc -eq 33 ] || fail "exit code $rc instead of 801 (33): $(cat "$work/err")"
msgs() { cut -d' ' -f2- "$work/midi.log"; }

# The start-up general cancel is sent once, first.
[ "$(msgs | head -1)" = "BD 01 01" ] || fail "first message sent: $(msgs | head -1)"
[ "$(msgs | grep -c '^BD 01 01$')" -eq 1 ] || fail "general cancel sent $(msgs | grep -c '^BD 01 01$') times"

expected_touches="B9 10 01
B9 00 01
B9 50 06
B9 40 06
B9 11 0B
B9 14 29
B9 10 01"
[ "$(msgs | sed -n 2,8p)" = "$expected_touches" ] || fail "stop messages:
$(msgs | sed -n 2,8p)"

# Piston 3: one message per stop of the organ (39), all off.
after=$(msgs | sed -n '9,47p')
[ "$(echo "$after" | wc -l)" -eq 39 ] || fail "piston 3: $(echo "$after" | wc -l) messages"
echo "$after" | grep -qv '^B9 0[0-4] ' && fail "piston 3: a stop announced on"
[ "$(msgs | sed -n 48p)" = "B9 10 01" ] || fail "Montre after piston 3: $(msgs | sed -n 48p)"
# Piston 0: the three stops announced on within the 39 messages.
p0=$(msgs | sed -n '49,87p')
for m in 'B9 10 01' 'B9 11 0B' 'B9 14 29'; do
  echo "$p0" | grep -qx "$m" || fail "piston 0: $m missing"
done
[ "$(echo "$p0" | grep -c '^B9 1')" -eq 3 ] || fail "piston 0: too many stops on"
# Tutti: all stops sent twice (78 messages), the PRESETS stop itself off.
tail_msgs=$(msgs | sed -n '88,$p')
[ "$(echo "$tail_msgs" | wc -l)" -eq 78 ] || fail "Tutti: $(echo "$tail_msgs" | wc -l) messages instead of 78"

# The combination file: 1000 x (39 stops + 64 name bytes).
f="$work/demo/Options.ORG"
[ "$(stat -c %s "$f")" -eq 103000 ] || fail "Options.ORG: $(stat -c %s "$f") bytes"
byte() { od -An -tu1 -j "$1" -N1 "$f" | tr -d ' '; }
[ "$(byte 0)" -eq 1 ] && [ "$(byte 8)" -eq 1 ] && [ "$(byte 32)" -eq 1 ] || fail "combination 0: $(od -An -tu1 -N39 "$f")"
[ "$(byte 5)" -eq 4 ] || fail "combination 0: Plein-Jeu $(byte 5) (box 2 expected)"
[ "$(byte 117)" -eq 1 ] && [ "$(byte 125)" -eq 0 ] || fail "combination 3: $(od -An -tu1 -j117 -N39 "$f")"
echo "console_stops: passed"
