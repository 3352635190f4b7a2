#!/usr/bin/env bash
# Loading an organ with the real binary, headless: "Options.wri" read as the
# organ, picture names written on Windows in another case, the load log, the
# combination file created at the first start and kept whole by the save at
# the end, the controller source and the sampler request, the site program
# change of a reload, then the organ files that end the program with their
# own codes.
set -u
bin=$1; src=$2
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

le32() {
  local v=$1
  printf "\\x$(printf %02x $((v & 255)))\\x$(printf %02x $(((v >> 8) & 255)))"
  printf "\\x$(printf %02x $(((v >> 16) & 255)))\\x$(printf %02x $(((v >> 24) & 255)))"
}
# A 24-bit BMP of W x H grey pixels.
bmp() {
  local f=$1 w=$2 h=$3
  local stride=$(((w * 3 + 3) / 4 * 4))
  local size=$((stride * h))
  {
    printf 'BM'; le32 $((54 + size)); le32 0; le32 54
    le32 40; le32 "$w"; le32 "$h"; printf '\x01\x00\x18\x00'; le32 0; le32 "$size"
    le32 0; le32 0; le32 0; le32 0
    head -c "$size" /dev/zero | tr '\0' '\200'
  } > "$f"
}

org=$work/orgue
mkdir -p "$org/boutons"
for f in flecheg fleched flecheh fond; do bmp "$org/$f.bmp" 20 20; done
for f in on of extension_on extension_of envoion70 envoiof70 bouton_sensitif_on bouton_sensitif_off \
         renvoi_on renvoi_of bouton_ventus_on bouton_ventus_off parchemin parchemin_off \
         parchemin_fleche_on parchemin_fleche_off jeu_on jeu_of piston c; do
  bmp "$org/boutons/$f.bmp" 40 20
done

# Windows line endings, names of pictures in capitals: as made on the console PC.
organ() {
  sed 's/$/\r/' <<EOS
Orgue de l'essai
PORT_BASE 378
PORT_BASE_HALL 278
MIDI_INPUTS:Teensy MIDI
MIDI_OUTPUTS:Sampler MIDI
ECRANS 1 640 480
CLAVIERS 2
DELTAXCLAV 10
DX_DY_STOPS 4 4
JEUX 2
OUTPUTDB25 $1
Bourdon 8;378;CARTE1X64;FOND
Montre 8;379;CARTE1X64;FOND
BOUTONS BLACK
NBLOCSBOUTONS 2
KEYBOARD
GRAND ORGUE
XY0 200 100
COL 2
STOPNUMBER 2
1;Bourdon 8;JEU_ON.BMP;JEU_OF.BMP;NB_MOVES:1
0 0 1 1 56
2EXT2;Montre 8;jeu_on.bmp;jeu_of.bmp;NB_MOVES:1
1 0 1 1 56
KEYBOARD
TIRASSES
XY0 200 200
COL 4
STOPNUMBER 1
10;Tirasse;jeu_on.bmp;jeu_of.bmp;NB_MOVES:1
C0 C1 1 1 30
COMBINAISONS 5
IMAGEON;Piston.bmp;IMAGEOF;piston.bmp
XY0 200 300
ENREG;IMAGEON;c.bmp;IMAGEOF;c.bmp
XY0 200 20
RENVOI;IMAGEON;c.bmp;IMAGEOF;c.bmp
XY0 250 20
SENSITIF;IMAGEON;c.bmp;IMAGEOF;c.bmp
XY0 300 20
INCR;IMAGEON;c.bmp;IMAGEOF;c.bmp
XY0 350 20
DECR;IMAGEON;c.bmp;IMAGEOF;c.bmp
XY0 400 20
BACKGROUND
FOND.BMP
EXPRESSION 600 65 625 280
EOS
}

# First start: flags 4 (controller source) and 8 (sampler).
organ C > "$org/Options.wri"
printf 'wait 20\n' > "$work/s1.txt"
"$bin" -C "$org" --headless --script "$work/s1.txt" 2>"$work/err1"; rc=$?
[ $rc -eq 33 ] || fail "load: exit code $rc instead of 801 (33): $(cat "$work/err1")"
grep -q 'MESSAGEBOX WARNING COMBINAISON | Pas de fichiers des combinaisons' "$work/err1" \
  || fail "no warning for the missing combination file"
grep -q '^SPAWN GrandOrgue$' "$work/err1" || fail "the sampler was not started: $(cat "$work/err1")"
grep -Eq '^Options\.wri [ 0-9]{2}/[ 0-9]{2}/[0-9]{4}/heure: +[0-9]+h [ 0-9]{2}min$' "$org/registre.dat" \
  || fail "registre.dat line: $(cat "$org/registre.dat")"
size=$(stat -c %s "$org/Options.ORG")
[ "$size" -eq $((1000 * 3 + 64000)) ] || fail "Options.ORG of $size bytes"
[ -s "$org/O_MOVES.H" ] || fail "O_MOVES.H not written"

# Second start: the combinations written by hand survive the load and the
# save at the end, byte for byte; no warning this time.
head -c 3000 /dev/zero | tr '\0' '\001' > "$org/Options.ORG"
printf 'NORDAUBE' >> "$org/Options.ORG"; head -c 63992 /dev/zero >> "$org/Options.ORG"
cp "$org/Options.ORG" "$work/before.ORG"
"$bin" -C "$org" --headless --script "$work/s1.txt" 2>"$work/err2"; rc=$?
[ $rc -eq 33 ] || fail "second load: exit code $rc"
grep -q WARNING "$work/err2" && fail "warning at the second load"
cmp -s "$org/Options.ORG" "$work/before.ORG" || fail "Options.ORG changed by the load and the save"
[ "$(wc -l < "$org/registre.dat")" -eq 2 ] || fail "registre.dat does not have two lines"
[ -e "$org/Options.ORG.tmp" ] && fail "temporary file left behind"

# Combination 0 named NORDAUBE chooses the sampler's site at each load:
# program change 1 on channel index 8 at power-on, as soon as the output
# opens after the load, and again at the reload from the menu.
cat > "$work/s4.txt" <<EOS
midi-out-devices Sampler MIDI
wait 20
touch 60 10
touch 60 30
choose $org/Options.wri
wait 20
EOS
"$bin" -C "$org" --headless --script "$work/s4.txt" --midi-log "$work/midi4.log" 2>"$work/err4"; rc=$?
[ $rc -eq 33 ] || fail "reload: exit code $rc: $(tail -3 "$work/err4")"
[ "$(grep -cE '^[0-9]+ C8 01$' "$work/midi4.log")" -eq 2 ] || fail "site program change: $(cat "$work/midi4.log")"

# Organ files that end the program: the code the parent sees and the box.
expect_end() {  # name, expected code, text in the log, organ text on stdin
  local name=$1 code=$2 text=$3
  rm -f "$org/Options.ORG"
  cat > "$org/Options.wri"
  printf 'wait 20\ntouch 10 10\nwait 20\n' > "$work/s3.txt"
  "$bin" -C "$org" --headless --script "$work/s3.txt" 2>"$work/err3"; rc=$?
  [ $rc -eq $((code & 255)) ] || fail "$name: exit code $rc instead of $code: $(cat "$work/err3")"
  grep -q "$text" "$work/err3" || fail "$name: message missing: $(cat "$work/err3")"
}
organ 1 | sed 's/^OUTPUTDB25.*//' | expect_end "OUTPUTDB25 missing" 980 'SORTIE DB25 | \*\*\*OUTPUT DB25 manquant'
organ 1 | sed '/^BOUTONS/,$d' | expect_end "BOUTONS missing" 800 'BANNER \*\*\*ERREUR mot clé BOUTON manquant'
organ 1 | sed 's/^NBLOCSBOUTONS.*//' | expect_end "NBLOCSBOUTONS missing" 801 'Mettre BLACK ou WHITE après BOUTONS'
organ 1 | sed 's/^CLAVIERS 2/CLAVIERS 12/' | expect_end "twelve keyboards" -1 'CLAVIERS 12 : valeur hors limites'
organ 1 | sed 's/jeu_of.bmp;NB_MOVES/absent.bmp;NB_MOVES/' | expect_end "missing picture" 988 'absent.bmp | Erreur Répertoire boutons'
echo "organ_load: 8 cases passed"
