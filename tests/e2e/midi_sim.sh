#!/usr/bin/env bash
# MIDI on simulated devices, through the whole program: the devices are
# chosen by name and follow hot-plug events, a received program change is
# passed on and logged with the clock, a note on a channel without keyboard
# and a failed send end the program with their boxes, and the shutdown
# command is asked for (recorded, never run).
set -u
bin=$1; src=$2
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
fail() { echo "ÉCHEC : $*"; exit 1; }
[ -d "$src/demo" ] || { echo "orgue de démonstration absent"; exit 77; }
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
[ $rc -eq 0 ] || fail "échec d'envoi : code $rc au lieu de 0 : $err"
has_line "$log" '4[0-9]{2} C2 05' || fail "changement de programme non transmis : $log"
has_line "$log" '[0-9]+ C2 07' || fail "sortie non rouverte après rebranchement : $log"
grep -qE 'C2 0(6|8)' <<<"$log" && fail "message envoyé sans sortie ou en échec : $log"
grep -qF 'MESSAGEBOX ***Pas de sortie MIDI out trouvée | ***Erreur midi_message' <<<"$err" ||
  fail "pas de boîte d'échec d'envoi : $err"
grep -qF 'MESSAGEBOX MIDI Note On | ***ERREUR MyPROGRAM CHANGE' <<<"$err" || fail "pas de seconde boîte : $err"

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
[ $rc -eq 0 ] || fail "note hors claviers : code $rc au lieu de 0 : $err"
grep -qF 'MESSAGEBOX ***Erreur MIDI NoteOn | Canal en entrée 5 > nombre de claviers vérifiez NBCLAV 4' <<<"$err" ||
  fail "pas de boîte de canal : $err"
grep -qxF 'SPAWN systemctl poweroff' <<<"$err" || fail "arrêt de l'ordinateur non demandé : $err"

# No known device: the program runs on and ends normally.
printf 'midi-in-devices USB MIDI\nmidi-out-devices Synth\nwait 400\nmidi 95 3C 64\nwait 5\n' > "$work/none.txt"
run none
[ $rc -eq 33 ] || fail "sans périphérique connu : code $rc au lieu de 801 (33) : $err"
[ -z "$log" ] || fail "messages envoyés sans sortie : $log"
echo "midi_sim : périphériques simulés, transmission, erreurs et arrêt"
