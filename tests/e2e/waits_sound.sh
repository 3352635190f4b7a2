#!/usr/bin/env bash
# The pipes follow the keys whatever the screen waits for. On the demo organ
# and on a small organ of two ranks, headless with the simulated port,
# Montre 8 drawn: a short note (pressed
# and let go within 20 ms) played by MIDI while the console waits in each
# of its waits — a button's flash (ENREG, a piston, INCR), the stop-learning
# prompt, an open chooser, the player playing, the player's banner, the
# recorder screen, the farewell screen — reaches the relay cards and is let
# go there, as on the idle panel.
# KEEP=DIR keeps the scripts and logs in DIR for a look afterwards.
set -u
bin=$1; src=$2
work=${KEEP:-$(mktemp -d)}; [ -n "${KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
[ -f "$src/demo/Options.wri" ] || { echo "demo organ missing (pictures)"; exit 77; }
source "$(dirname "$0")/port_log.bash"

cp -r "$src/demo" "$work/demo"
# The small organ: the demo's pictures and console controls, two keyboards
# of one rank each, Montre 8 where the demo has it.
mkdir -p "$work/small"
cp -r "$src/demo/boutons" "$src/demo/fond.bmp" "$src/demo/"fleche*.bmp "$work/small/"
{
  printf '%s\n' "Petit orgue d'essai." 'PORT_BASE 378' 'PORT_BASE_HALL 278' 'MIDI_INPUTS:Teensy MIDI' 'MIDI_OUTPUTS:Sampler MIDI' \
    'ECRANS 2 2560 740' 'CLAVIERS 2' 'DELTAXCLAV 20' 'DX_DY_STOPS 16 22' 'JEUX 2' 'OUTPUTDB25 1' \
    'Montre 8;01F;CARTE4X64;FOND' 'Bourdon 8;00F;CARTE1X64;FOND' '' 'BOUTONS BLACK' 'NBLOCSBOUTONS 3' '' \
    'KEYBOARD' 'GRAND ORGUE' 'XY0 330 75' 'COL 4' 'STOPNUMBER 1' \
    '1;Montre 8;jeu_fond_on.bmp;jeu_fond_of.bmp;NB_MOVES:1' '0 0 1 1 56' '' \
    'KEYBOARD' 'POSITIF' 'XY0 690 75' 'COL 4' 'STOPNUMBER 1' \
    '11;Bourdon 8;jeu_fond_on.bmp;jeu_fond_of.bmp;NB_MOVES:1' '1 1 1 1 56' '' \
    'KEYBOARD' 'TIRASSES' 'XY0 744 262' 'COL 7' 'STOPNUMBER 1' \
    '41;Pos./G.O.;tirasse_on.bmp;tirasse_of.bmp;NB_MOVES:1' 'C1 C0 1 1 56' ''
  sed -n '/^COMBINAISONS/,/^EXPRESSION/p' "$src/demo/Options.wri"
} > "$work/small/Options.wri"
# A piece of one note four seconds long (96 ticks a quarter, 120 a minute).
for o in demo small; do
  printf 'MThd\0\0\0\6\0\0\0\1\0\140MTrk\0\0\0\15\0\220\60\144\206\0\200\60\100\0\377\57\0' > "$work/$o/long.mid"
done

MENU='touch 60 10'
item() { echo "touch 60 $((20 * $1 + 10))"; }
# Key 0 of the Grand Orgue down and up again within the wait.
NOTE='midi 90 24 64
wait 20
midi 80 24 00'

# Every wait: what opens it, then the note, then what ends it.
declare -A opens ends
opens[idle]='';                          ends[idle]=''
opens[enreg]='touch 65 321';             ends[enreg]=''
opens[piston]='touch 189 276';           ends[piston]=''
opens[incr]='touch 510 320';             ends[incr]=''
opens[prompt]='rtouch 620 300';          ends[prompt]='touch 230 215'
opens[chooser]="$MENU
$(item 1)";                              ends[chooser]='cancel'
opens[player]="$MENU
$(item 5)
choose long.mid
wait 300";                               ends[player]='touch 300 300 7
wait 20
touch 300 300'
opens[banner]="$MENU
$(item 5)
choose long.mid
wait 300
touch 300 300 7
wait 50";                                ends[banner]='touch 300 300'
opens[recorder]="$MENU
$(item 6)
wait 20";                                ends[recorder]='touch 590 460'
opens[farewell]="$MENU
$(item 9)
wait 50";                                ends[farewell]='touch 300 300'

for o in demo small; do
for c in idle enreg piston incr prompt chooser player banner recorder farewell; do
  w=$o-$c
  rm -rf "$work/$w"; cp -r "$work/$o" "$work/$w"
  cat > "$work/$w.txt" <<EOS
midi-in-devices Teensy MIDI
midi-out-devices Sampler MIDI
wait 300
# Montre 8 drawn and kept in every combination, so a piston or INCR keeps it.
touch 354 98
wait 20
$(for n in 0 1 2 3 4 5 6 7 8 9; do echo "action store $n"; done)
wait 50
${opens[$c]}
$NOTE
${ends[$c]}
wait 300
EOS
  "$bin" -C "$work/$w" --headless --script "$work/$w.txt" --port-log "$work/$w.port" 2>"$work/$w.err"
  rc=$?
  [ $rc -eq 33 ] || [ $rc -eq 0 ] || fail "$w: exit code $rc ($(tail -3 "$work/$w.err"))"
  card_writes "$work/$w.port" > "$work/$w.cards"
  ! grep -q INCOMPLETE "$work/$w.cards" || fail "$w: incomplete write cycle in the port log"
  # Only the note sounds a pipe: a card byte other than FF is its pipe.
  grep -qv ' FF$' "$work/$w.cards" || fail "$w: the note never reached the relay cards"
  # ...and every card byte ends released.
  awk '{ last[$1] = $2 } END { for (k in last) if (last[k] != "FF") { print k; exit 1 } }' "$work/$w.cards" \
    >/dev/null || fail "$w: a pipe was left sounding"
done
done
exit 0
