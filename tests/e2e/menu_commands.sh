#!/usr/bin/env bash
# The on-screen menu on the demo organ, headless, with the file choosers
# answered by the script: another organ file restarts the console (its
# combination file and load log beside it, the MIDI devices still working),
# another combination file opened and saved under a new name in its own
# folder, Esc and Exit ending the program, cancelled choosers, the help text.
set -u
bin=$1; src=$2
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The demo's MIDI devices, plugged in before the start.
devices='midi-in-devices Teensy MIDI
midi-out-devices Sampler MIDI'
MENU='touch 60 10'
item() { echo "touch 60 $((20 * $1 + 10))"; }

run() {  # run FOLDER NAME: the script is $work/NAME.txt
  "$bin" -C "$work/$1" --headless --script "$work/$2.txt" --midi-log "$work/$2.midi" 2>"$work/$2.err"
}

cp -r "$src/demo" "$work/org"
printf '%s\nwait 20\n' "$devices" > "$work/first.txt"
run org first; rc=$?
if [ ! -f "$work/org/Options.ORG" ]; then
  echo "organ loading not there yet (exit code $rc): test skipped"; exit 77
fi
[ $rc -eq 33 ] || fail "end of script: exit code $rc instead of 801 (33)"
size=$(stat -c %s "$work/org/Options.ORG")

# 1. "Open ODF Orgue": a copy of the organ in another folder, with its pictures.
cp -r "$work/org" "$work/restart"
rm -f "$work/restart/Options.ORG" "$work/restart/registre.dat"
mkdir "$work/restart/autre"
cp -r "$src/demo/." "$work/restart/autre/"
mv "$work/restart/autre/Options.wri" "$work/restart/autre/nef.wri"
cat > "$work/restart.txt" <<EOS
$devices
wait 20
$MENU
$(item 1)
cancel
wait 20
$MENU
$(item 1)
choose autre/nef.wri
wait 20
$MENU
$(item 9)
wait 250
touch 300 300
EOS
run restart restart; rc=$?
[ $rc -eq 0 ] || fail "Exit after the restart: exit code $rc instead of 0 ($(tail -3 "$work/restart.err"))"
grep -q "CHOOSER open cancelled" "$work/restart.err" || fail "the cancel was not seen"
[ "$(grep -c . "$work/restart/registre.dat")" -eq 1 ] || fail "cancelling must not reload the organ"
grep -q "^$work/restart/autre/nef.wri " "$work/restart/autre/registre.dat" \
  || fail "the new organ is not logged in its folder: $(cat "$work/restart/autre/registre.dat" 2>&1)"
[ -f "$work/restart/autre/nef.ORG" ] || fail "the combination file does not follow the new organ"
# Each cycle's first pass sends the general cancel: the output still works after the restart.
[ "$(grep -c ' BD 01 01$' "$work/restart.midi")" -eq 2 ] \
  || fail "MIDI after the restart: $(cat "$work/restart.midi")"

# 2. "Open Combinaisons" of a file in another folder, then "Save Combinaison As"
#    a new name: written in that folder, with the name of combination 0, and Esc.
cp -r "$work/org" "$work/comb"
mkdir "$work/comb/jeux"
cp "$work/org/Options.ORG" "$work/comb/jeux/dimanche.ORG"
printf 'Dimanche' | dd of="$work/comb/jeux/dimanche.ORG" bs=1 seek=$((size - 64000)) conv=notrunc 2>/dev/null
cat > "$work/comb.txt" <<EOS
$devices
wait 20
$MENU
$(item 2)
cancel
$(item 2)
choose jeux/dimanche.ORG
wait 20
$MENU
$(item 4)
choose copie
wait 20
key 27
wait 250
touch 300 300
EOS
run comb comb; rc=$?
[ $rc -eq 0 ] || fail "Esc: exit code $rc instead of 0"
f="$work/comb/jeux/copie.ORG"
[ -f "$f" ] || fail "copie.ORG missing from the chosen folder: $(ls "$work/comb" "$work/comb/jeux")"
[ "$(stat -c %s "$f")" -eq "$size" ] || fail "copie.ORG: $(stat -c %s "$f") bytes instead of $size"
[ "$(dd if="$f" bs=1 skip=$((size - 64000)) count=8 2>/dev/null)" = "Dimanche" ] \
  || fail "the name of combination 0 did not follow"
[ ! -f "$work/comb/copie.ORG" ] || fail "copie.ORG written outside the chosen folder"

# 3. "Documentation", "INPUT MONITOR", "Save Combinaison", then the end of
#    the script (closing the window saves as well, so the save itself is
#    checked by the unit tests).
cp -r "$work/org" "$work/misc"
cat > "$work/misc.txt" <<EOS
$devices
wait 20
$MENU
$(item 8)
$MENU
$(item 7)
wait 20
$MENU
$(item 3)
EOS
run misc misc; rc=$?
[ $rc -eq 33 ] || fail "end of script: exit code $rc instead of 33"
grep -q "^SPAWN xdg-open help.rtf$" "$work/misc.err" || fail "the documentation was not asked for"
echo "menu_commands: 3 scenarios passed"
