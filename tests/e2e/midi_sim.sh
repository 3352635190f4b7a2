#!/usr/bin/env bash
# MIDI on simulated devices, through the whole program: the devices are
# chosen by name and follow hot-plug events, a received program change is
# passed on and logged with the clock, a note on a channel without keyboard
# and a failed send end the program with their boxes, and the shutdown
# command is asked for (recorded, never run).
set -u
bin=$1; src=$2
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
[ -d "$src/demo" ] || { echo "demo organ missing"; exit 77; }
cp -r "$src/demo" "$work/demo"

# run NAME: the demo organ with script NAME.txt; sets rc, err and log.
run() {
  "$bin" -C "$work/demo" --headless --script "$work/$1.txt" --midi-log "$work/$1.log" 2>"$work/$1.err"
  rc=$?; err=$(cat "$work/$1.err"); log=$(cat "$work/$1.log" 2>/dev/null)
}
has_line() { grep -qxE "$2" <<<"$1"; }

# The start-up's general cancel flashes for 200 ms: the script waits for it.
cat > "$work/plug.txt" <<'S'
midi-in-devices USB MIDI;Teensy MIDI
midi-out-devices Synth;Sampler MIDI
wait 400
midi C2 05
midi-out-devices Synth
wait 5
midi C2 06
midi-out-devices Synth;Sampler MIDI
wait 5
midi C2 07
midi-out-fail
midi C2 08
wait 5
S
run plug
[ $rc -eq 0 ] || fail "send failure: exit code $rc instead of 0: $err"
has_line "$log" '4[0-9]{2} C2 05' || fail "program change not passed on: $log"
has_line "$log" '[0-9]+ C2 07' || fail "output not reopened after replugging: $log"
grep -qE 'C2 0(6|8)' <<<"$log" && fail "message sent with no output or while failing: $log"
grep -qF 'MESSAGEBOX ***Pas de sortie MIDI out trouvée | ***Erreur midi_message' <<<"$err" ||
  fail "no send-failure box: $err"
grep -qF 'MESSAGEBOX MIDI Note On | ***ERREUR MyPROGRAM CHANGE' <<<"$err" || fail "no second box: $err"

cat > "$work/channel.txt" <<'S'
midi-in-devices Teensy MIDI
midi-out-devices Sampler MIDI
wait 400
midi BD 2A 09
wait 5
midi 95 3C 64
wait 5
S
run channel
[ $rc -eq 0 ] || fail "note outside the keyboards: exit code $rc instead of 0: $err"
grep -qF 'MESSAGEBOX ***Erreur MIDI NoteOn | Canal en entrée 5 > nombre de claviers vérifiez NBCLAV 4' <<<"$err" ||
  fail "no channel box: $err"
grep -qxF 'SPAWN systemctl poweroff' <<<"$err" || fail "computer shutdown not asked for: $err"

# No known device: the program runs on and ends normally.
printf 'midi-in-devices USB MIDI\nmidi-out-devices Synth\nwait 400\nmidi 95 3C 64\nwait 5\n' > "$work/none.txt"
run none
[ $rc -eq 33 ] || fail "no known device: exit code $rc instead of 801 (33): $err"
[ -z "$log" ] || fail "messages sent with no output: $log"
echo "midi_sim: simulated devices, sending, errors and shutdown"
