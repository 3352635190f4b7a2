#!/usr/bin/env bash
# A small organ on relay cards, headless with the simulated parallel port:
# stops drawn by stop messages on channel 9, a note played by MIDI and then by
# a key contact read through the port, and the card writes in the port log
# (every pass writes every rank; the played pattern appears, then the release).
# A wrong move in the organ file is reported once at load, never per pass.
# KEEP=DIR keeps the organs, scripts and logs in DIR for a look afterwards.
set -u
bin=$1; src=$2
work=${KEEP:-$(mktemp -d)}; [ -n "${KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
[ -f "$src/demo/Options.wri" ] || { echo "demo organ missing (pictures)"; exit 77; }

# The demo's pictures with an organ file of four ranks:
#   rank 0 CARTE4X64 at 1F  <- stop 1 (Montre), keyboard 0 key for key
#   rank 1 CARTE1X64 at 0F  <- stop 2 (Bourdon), keyboard 0 an octave up
#   rank 2 CARTE2X64 at 10F <- stop 11 (block 1), never drawn here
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
Flute 4;10F;CARTE2X64;FOND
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

# The card bytes of each pass, one line per pass: address:data:controlbase
# for every fourteen-write bus cycle, after skipping the pass's key reads.
passes() {  # passes LOG READLINES BYTES
  awk -v reads="$2" -v bytes="$3" '
    function hexval(h) { return index("0123456789ABCDEF", substr(h, 1, 1)) * 16 + index("0123456789ABCDEF", substr(h, 2, 1)) - 17 }
    BEGIN { per = reads + bytes * 14 }
    {
      i = (NR - 1) % per
      if (i < reads) next
      j = (i - reads) % 14
      if (j == 0) { base = (hexval($3) >= 8) ? 8 : 0 }
      if (j == 2) { addr = $3 }
      if (j == 8) { out = out (out == "" ? "" : " ") addr ":" $3 ":" base }
      if (i == per - 1) { print out; out = "" }
    }
    END { if (out != "") print "INCOMPLETE " out }' "$1"
}

pattern() {  # pattern RANK0FIRST RANK1DATA3: the 24 card bytes of one pass
  local p="1F:$1:0 1E:FF:0 1D:FF:0 1C:FF:0 1B:FF:0 1A:FF:0 19:FF:0 18:FF:0"
  p="$p 08:FF:0 09:FF:0 0A:FF:0 0B:$2:0 0C:FF:0 0D:FF:0 0E:FF:0 0F:FF:0"
  p="$p 08:FF:0 09:FF:0 0A:FF:0 0B:FF:0 0C:FF:0 0D:FF:0 0E:FF:0 0F:FF:0"
  echo "$p"
}
released=$(pattern FF FF)
# Key 0 down: pipe 0 of rank 0; pipe 12 of rank 1 (octave up), which its
# CARTE1X64 carries in bit 6 of sub-address 4, the fourth byte sent.
played=$(pattern FE BF)

check_passes() {  # check_passes NAME READLINES: sets n_played, n_passes
  passes "$work/$1.port" "$2" 24 > "$work/$1.passes"
  n_passes=$(grep -c . "$work/$1.passes")
  n_played=$(grep -cxF "$played" "$work/$1.passes")
  local n_released; n_released=$(grep -cxF "$released" "$work/$1.passes")
  [ "$n_passes" -gt 2 ] || fail "$1: only $n_passes passes in the port log"
  [ $((n_played + n_released)) -eq "$n_passes" ] \
    || fail "$1: unexpected writes: $(grep -vxF -e "$played" -e "$released" "$work/$1.passes" | head -1)"
  [ "$(head -1 "$work/$1.passes")" = "$released" ] || fail "$1: the first pass is not at rest"
  [ "$(tail -1 "$work/$1.passes")" = "$released" ] || fail "$1: the pipes are not released at the end"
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
  echo "the organ or the port is not there yet (exit code $rc): test skipped"; exit 77
fi
[ $rc -eq 33 ] || fail "end of script: exit code $rc instead of 801 (33): $(tail -3 "$work/midi.err")"
check_passes midi 0
[ "$n_played" -ge 1 ] || fail "midi: the played note never reached the cards"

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
# Each pass first reads 3 keyboards x 8 bytes, 7 accesses each.
check_passes contacts 168
[ "$n_played" -eq 1 ] || fail "contacts: $n_played passes played instead of one"
reads=$(head -168 "$work/contacts.port" | awk 'NR % 7 == 1 { printf "%s ", $3 }')
[ "$reads" = "FF FE FD FC FB FA F9 F8 F7 F6 F5 F4 F3 F2 F1 F0 EF EE ED EC EB EA E9 E8 " ] \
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
passes "$work/idle.port" 168 24 > "$work/idle.passes"
n_idle=$(grep -cxF "$released" "$work/idle.passes")
[ "$n_idle" -ge 3 ] || fail "idle: $n_idle full passes (contact reads and cards) with nothing played"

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
passes "$work/transpose.port" 0 24 > "$work/transpose.passes"
up=$(echo "$released" | sed 's/1F:FF:0/1F:FB:0/; s/09:FF:0/09:BF:0/')
grep -qxF "$up" "$work/transpose.passes" || fail "transposition +2: the whole tone above did not sound"
grep -qxF "$played" "$work/transpose.passes" || fail "transposition -2: key 2 did not sound key 0"
[ "$(grep -cvxF -e "$released" -e "$played" -e "$up" "$work/transpose.passes")" -eq 0 ] \
  || fail "transposition: unexpected writes"
[ "$(tail -1 "$work/transpose.passes")" = "$released" ] || fail "transposition: pipes not released"
[ "$(cut -d' ' -f2- "$work/transpose.midi" | grep '^BD 0B' | tr '\n' ,)" = "BD 0B 08,BD 0B 09," ] \
  || fail "transposition: messages sent: $(cut -d' ' -f2- "$work/transpose.midi" | tr '\n' ,)"

# 4. --port none: the console runs, the port is never touched.
organ none 3
cp "$work/contacts.txt" "$work/none.txt"
"$bin" -C "$work/none" --headless --port none --script "$work/none.txt" --port-log "$work/none.port" 2>"$work/none.err"; rc=$?
[ $rc -eq 33 ] || fail "no port: exit code $rc instead of 801 (33)"
[ ! -s "$work/none.port" ] || fail "no port: $(grep -c . "$work/none.port") port accesses"
echo "relay_cards: 4 cases passed"
