#!/usr/bin/env bash
# However a cycle of the console ends, the organ is closed the same way: a
# combination stored with ENREG and not yet saved survives "Open ODF Orgue"
# to another organ and back, and a performance still recording when the
# organist leaves (Exit, Esc) is stored in the organ's recordings.
set -u
bin=$1; src=$2
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
[ -f "$src/demo/Options.wri" ] || { echo "demo organ missing (pictures)"; exit 77; }

devices='midi-in-devices Teensy MIDI
midi-out-devices Sampler MIDI'
MENU='touch 60 10'
item() { echo "touch 60 $((20 * $1 + 10))"; }
run() {  # run NAME: the script is $work/NAME.txt, the organ $work/NAME
  "$bin" -C "$work/$1" --headless --script "$work/$1.txt" 2>"$work/$1.err"
}

# 1. Montre 8 into combination 7, then another organ and back to this one.
cp -r "$src/demo" "$work/reload"
mkdir "$work/reload/autre"
cp -r "$src/demo/." "$work/reload/autre/"
cat > "$work/reload.txt" <<EOS
$devices
wait 300
touch 354 98
action store 7
wait 20
$MENU
$(item 1)
choose autre/Options.wri
wait 300
$MENU
$(item 1)
choose ../Options.wri
wait 300
EOS
run reload; rc=$?
[ $rc -eq 33 ] || fail "reload: exit code $rc instead of 801 (33): $(tail -3 "$work/reload.err")"
[ "$(grep -c 'Options.wri' "$work/reload/registre.dat")" -ge 2 ] || fail "reload: the organ was not opened again"
# 39 bytes a combination on the demo; Montre 8 is its first stop.
[ "$(od -An -tu1 -j $((7 * 39)) -N1 "$work/reload/Options.ORG" | tr -d ' ')" = 1 ] \
  || fail "reload: combination 7 lost its Montre 8"

# 2. A performance recording when the organist leaves, by Exit and by Esc.
for how in exit esc; do
  cp -r "$src/demo" "$work/$how"
  if [ $how = exit ]; then leave="$MENU
$(item 9)
wait 300
touch 300 300"
  else leave='key 27
wait 300
touch 300 300'
  fi
  cat > "$work/$how.txt" <<EOS
$devices
wait 300
record start
wait 20
midi 90 30 64
wait 200
midi 80 30 00
wait 50
$leave
EOS
  run $how; rc=$?
  [ $rc -eq 0 ] || fail "$how: exit code $rc instead of 0: $(tail -3 "$work/$how.err")"
  [ "$(ls "$work/$how/enregistrements/"*.mid 2>/dev/null | wc -l)" -eq 1 ] \
    || fail "$how: the recording was not stored: $(ls -R "$work/$how" | head -20)"
done
exit 0
