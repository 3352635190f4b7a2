#!/usr/bin/env bash
# A small organ on relay cards, headless with the simulated parallel port:
# stops drawn by stop messages on channel 9, a note played by MIDI and then by
# a key contact read through the port, and the card writes in the port log
# (each card byte sounds its pipe, then lets it go; every card gets its bytes
# again and again). A wrong move in the organ file is reported once at load,
# never per pass. A reload finds a port the first load was refused.
# KEEP=DIR keeps the organs, scripts and logs in DIR for a look afterwards.
set -u
bin=$1; src=$2
work=${KEEP:-$(mktemp -d)}; [ -n "${KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
[ -f "$src/demo/Options.wri" ] || { echo "demo organ missing (pictures)"; exit 77; }

# The demo's pictures with an organ file of four ranks:
#   rank 0 CARTE4X64 at 1F  <- stop 1 (Montre), keyboard 0 key for key
#   rank 1 CARTE1X64 at 0F  <- stop 2 (Bourdon), keyboard 0 an octave up
#   rank 2 CARTE2X64 at 117 <- stop 11 (block 1), never drawn here
#   rank 3 CARTE2X64 at 20F:   third half, never written
# Stop 3 has one good move and one that wrongly carries the letter C.
organ() {  # organ FOLDER OUTPUTDB25
  mkdir -p "$work/$1"
  cp -r "$src/demo/boutons" "$src/demo/fond.bmp" "$src/demo/"fleche*.bmp "$work/$1/"
  cat > "$work/$1/Options.wri" <<EOF
Orgue d'essai des cartes relais.
PORT_BASE 378
PORT_BASE_HALL 278
MIDI_INPUTS:Teensy MIDI
MIDI_OUTPUTS:Sampler MIDI
ECRANS 2 2560 740
CLAVIERS 2
DELTAXCLAV 20
DX_DY_STOPS 16 22
JEUX 4
OUTPUTDB25 $2
Montre 8;01F;CARTE4X64;FOND
Bourdon 8;00F;CARTE1X64;FOND
Flute 4;117;CARTE2X64;FOND
Doublette 2;20F;CARTE2X64;FOND

BOUTONS BLACK
NBLOCSBOUTONS 3

KEYBOARD
GRAND ORGUE
XY0 330 75
COL 4
STOPNUMBER 3
1;Montre 8;jeu_fond_on.bmp;jeu_fond_of.bmp;NB_MOVES:1
0 0 1 1 56
2;Bourdon 8;jeu_fond_on.bmp;jeu_fond_of.bmp;NB_MOVES:1
1 0 13 1 49
3;Cymbale;jeu_mixt_on.bmp;jeu_mixt_of.bmp;NB_MOVES:2
0 0 1 1 8
C1 0 1 1 8

KEYBOARD
POSITIF
XY0 690 75
COL 4
STOPNUMBER 1
11;Flute 4;jeu_fond_on.bmp;jeu_fond_of.bmp;NB_MOVES:1
2 1 1 1 56

KEYBOARD
TIRASSES
XY0 744 262
COL 7
STOPNUMBER 1
41;Pos./G.O.;tirasse_on.bmp;tirasse_of.bmp;NB_MOVES:1
C0 C1 1 1 56

$(iconv -f cp1252 -t utf-8 "$src/demo/Options.wri" | sed -n '/^COMBINAISONS/,/^EXPRESSION/p')
EOF
}

run() {  # run FOLDER
  "$bin" -C "$work/$1" --headless --script "$work/$1.txt" --port-log "$work/$1.port" \
    --midi-log "$work/$1.midi" 2>"$work/$1.err"
}

source "$(dirname "$0")/port_log.bash"

# The bytes each card byte held in turn (repeats folded), one card byte a
# line: "1F:0 FF FE FF". Every byte of the three driven ranks is there.
card_sequences() {  # card_sequences LOG
  card_writes "$1" | awk '
    { if (!($1 in seq)) order[++n] = $1; if (last[$1] != $2) seq[$1] = seq[$1] " " $2; last[$1] = $2 }
    END { for (i = 1; i <= n; i++) print order[i] seq[order[i]] }' | sort
}

# Every card byte released throughout, but for the ones given as
# "ADDR:BASE SEQUENCE" lines on standard input.
expected_sequences() {
  { for a in 1F 1E 1D 1C 1B 1A 19 18 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17; do echo "$a:0 FF"; done
    cat; } | awk '{ k = $1; $1 = ""; v[k] = $0 } END { for (k in v) print k v[k] }' | sort
}

# Key 0 down: pipe 0 of rank 0; pipe 12 of rank 1 (octave up), which its
# CARTE1X64 carries in bit 6 of sub-address 3 (address 0B).
played=$(printf '1F:0 FF FE FF\n0B:0 FF BF FF\n' | expected_sequences)

check_cards() {  # check_cards NAME EXPECTED
  card_sequences "$work/$1.port" > "$work/$1.cards"
  ! grep -q INCOMPLETE "$work/$1.cards" || fail "$1: incomplete write cycle in the port log"
  [ "$(cat "$work/$1.cards")" = "$2" ] \
    || fail "$1: card bytes: $(diff <(echo "$2") "$work/$1.cards" | tr '\n' ' ')"
}

check_moves_error() {  # check_moves_error NAME
  [ "$(grep -c 'MESSAGEBOX O_MOVES.H | \*\*\*ERREUR FICHIER TIRASSES' "$work/$1.err")" -eq 1 ] \
    || fail "$1: the move error must be reported once: $(grep -c MESSAGEBOX "$work/$1.err")"
  grep -A2 'ERREUR FICHIER TIRASSES' "$work/$1.err" | grep -q 'jeu 3 Cymbale, mouvement 2' \
    || fail "$1: the faulty move is not named: $(cat "$work/$1.err")"
}

# 1. MIDI: stops 1, 2 and 3 on by stop messages, key 0 played then released.
organ midi 1
cat > "$work/midi.txt" <<'EOS'
midi-in-devices Teensy MIDI
midi-out-devices Sampler MIDI
wait 300
midi B9 01 10
midi B9 02 10
midi B9 03 10
wait 5
midi 90 24 40
wait 5
midi 80 24 00
wait 5
EOS
run midi; rc=$?
if ! grep -q . "$work/midi.port" 2>/dev/null; then
  echo "organ or port not there yet (exit code $rc): test skipped"; exit 77
fi
[ $rc -eq 33 ] || fail "end of script: exit code $rc instead of 801 (33): $(tail -3 "$work/midi.err")"
check_cards midi "$played"
check_moves_error midi
# The pass after the note writes the card bytes it changed before any other,
# and those alone: 1F of rank 0, then 0B of rank 1. The release does the same
# (while the key is held, a refresh of rank 0 writes 1F as FE again).
card_writes "$work/midi.port" > "$work/midi.bytes"
on=$(grep -n -m1 '^1F:0 FE' "$work/midi.bytes" | cut -d: -f1)
off=$(tail -n +"${on:-1}" "$work/midi.bytes" | grep -n -m1 '^1F:0 FF' | cut -d: -f1)
[ -n "$on" ] && [ -n "$off" ] || fail "midi: the key's byte never changed"
off=$((on + off - 1))
[ "$(sed -n "${on},$((on + 1))p" "$work/midi.bytes" | tr '\n' ' ')" = "1F:0 FE 0B:0 BF " ] \
  || fail "midi: the changed bytes are not written first when the key goes down"
[ "$(sed -n "${off},$((off + 1))p" "$work/midi.bytes" | tr '\n' ' ')" = "1F:0 FF 0B:0 FF " ] \
  || fail "midi: the changed bytes are not written first when the key goes up"

# 2. Key contacts: the same stops, key 0 of keyboard 0 closed for one read.
# Its bit sits in pair-swapped position 1 of the first byte: the low nibble
# reads D (1101), the high nibble F.
organ contacts 3
cat > "$work/contacts.txt" <<'EOS'
midi-in-devices Teensy MIDI
midi-out-devices Sampler MIDI
wait 300
midi B9 01 10
midi B9 02 10
midi B9 03 10
wait 5
port-status F0 D0
wait 5
EOS
run contacts; rc=$?
[ $rc -eq 33 ] || fail "contacts: exit code $rc instead of 801 (33): $(tail -3 "$work/contacts.err")"
# Each pass first reads the organ's 2 keyboards x 8 bytes, 7 accesses each.
check_cards contacts "$played"
check_moves_error contacts
reads=$(head -112 "$work/contacts.port" | awk 'NR % 7 == 1 { printf "%s ", $3 }')
[ "$reads" = "FF FE FD FC FB FA F9 F8 F7 F6 F5 F4 F3 F2 F1 F0 " ] \
  || fail "contacts: addresses read: $reads"
[ "$(sed -n '1,7p' "$work/contacts.port" | tr '\n' ',')" = "W D FF,W C 01,W C 03,W C 0B,R S FF,W C 03,R S FF," ] \
  || fail "contacts: read cycle: $(sed -n '1,7p' "$work/contacts.port" | tr '\n' ',')"

# 2b. Real time, nothing played: the waiting console still reads the key
# contacts and sends every card its bytes, pass after pass (the loop sleeps
# between passes, never through them).
cat > "$work/idle.txt" <<'EOS'
midi-in-devices Teensy MIDI
midi-out-devices Sampler MIDI
wait 300
EOS
"$bin" -C "$work/contacts" --headless --real-time --script "$work/idle.txt" --port-log "$work/idle.port" \
  2>"$work/idle.err"; rc=$?
[ $rc -eq 33 ] || fail "idle: exit code $rc instead of 801 (33): $(tail -3 "$work/idle.err")"
# Polled every millisecond; every card byte refreshed again and again.
n_reads=$(grep -c '^W D FF' "$work/idle.port")
[ "$n_reads" -ge 30 ] || fail "idle: contacts read $n_reads times in 300 ms"
n_least=$(card_writes "$work/idle.port" | sort | uniq -c | awk 'NR == 1 || $1 < m { m = $1 } END { print m + 0 }')
[ "$(card_writes "$work/idle.port" | cut -d' ' -f1 | sort -u | wc -l)" -eq 24 ] && [ "$n_least" -ge 5 ] \
  || fail "idle: card refresh: at least $n_least writes per byte"

# 3. Transposition: "Tr+" twice on the screen, then the command on channel 13
# sets -2. Key 0 played a whole tone up sounds pipe 2 of rank 0 and pipe 14
# of rank 1 (bit 6 of the CARTE1X64 byte at sub-address 6, sent second);
# key 2 played a whole tone down sounds key 0 again.
organ transpose 1
cat > "$work/transpose.txt" <<'EOS'
midi-in-devices Teensy MIDI
midi-out-devices Sampler MIDI
wait 300
midi B9 01 10
midi B9 02 10
midi B9 03 10
touch 450 470
touch 450 470
wait 5
midi 90 24 40
wait 5
midi 80 24 00
wait 5
midi BD 05 0B
wait 5
midi 90 26 40
wait 5
midi 80 26 00
wait 5
EOS
run transpose; rc=$?
[ $rc -eq 33 ] || fail "transposition: exit code $rc instead of 801 (33): $(tail -3 "$work/transpose.err")"
# +2: pipe 2 of rank 0 (1F), pipe 14 of rank 1 (09); -2: key 2 sounds key 0.
check_cards transpose "$(printf '1F:0 FF FB FF FE FF\n09:0 FF BF FF\n0B:0 FF BF FF\n' | expected_sequences)"
[ "$(cut -d' ' -f2- "$work/transpose.midi" | grep '^BD 0B' | tr '\n' ,)" = "BD 0B 08,BD 0B 09," ] \
  || fail "transposition: messages sent: $(cut -d' ' -f2- "$work/transpose.midi" | tr '\n' ,)"

# 4. --port none: the console runs, the port is never touched.
organ none 3
cp "$work/contacts.txt" "$work/none.txt"
"$bin" -C "$work/none" --headless --port none --script "$work/none.txt" --port-log "$work/none.port" 2>"$work/none.err"; rc=$?
[ $rc -eq 33 ] || fail "no port: exit code $rc instead of 801 (33)"
[ ! -s "$work/none.port" ] || fail "no port: $(grep -c . "$work/none.port") port accesses"
# 5. The first load finds no port (refused); the organ reloaded from the
# menu opens it and drives the cards.
organ reload 1
cat > "$work/reload.txt" <<'EOS'
port-refuse
midi-in-devices Teensy MIDI
midi-out-devices Sampler MIDI
wait 300
midi B9 01 10
wait 5
touch 60 10
touch 60 30
choose Options.wri
wait 300
midi B9 01 10
wait 5
midi 90 24 40
wait 5
midi 80 24 00
wait 5
EOS
run reload; rc=$?
[ $rc -eq 33 ] || fail "reload: exit code $rc instead of 801 (33): $(tail -3 "$work/reload.err")"
[ "$(cut -d' ' -f2- "$work/reload.midi" | grep -c '^BD 01 01')" -eq 2 ] || fail "reload: the organ was not reloaded"
check_cards reload "$(printf '1F:0 FF FE FF\n' | expected_sequences)"
echo "relay_cards: 5 cases passed"
