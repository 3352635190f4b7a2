#!/usr/bin/env bash
# The demo organ: its picture tool writes pictures the console accepts, the
# pictures in demo/ are that tool's set, and the demo loads headless without
# any error box, writing the controller source of the whole organ.
set -u
bin=$1; src=$2
tool="$(dirname "$bin")/make_demo_pictures"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
fail() { echo "ÉCHEC : $*"; exit 1; }
[ -x "$tool" ] || { echo "make_demo_pictures absent"; exit 77; }

# The accepted format: "BM", the 40-byte header right after the file header,
# 24 bits, no compression, bottom-up rows, the image size filled in.
check_bmp() {
  local f=$1 b
  b=($(od -An -v -tu1 -N54 "$f"))
  [ ${#b[@]} -eq 54 ] || fail "$f : fichier trop court"
  le() { local i; REPLY=0; for ((i = $1 + $2 - 1; i >= $1; i--)); do REPLY=$(( REPLY * 256 + b[i] )); done; }
  [ "${b[0]} ${b[1]}" = "66 77" ] || fail "$f : pas de signature BM"
  local info w h bpp comp size stride
  le 14 4; info=$REPLY; le 18 4; w=$REPLY; le 22 4; h=$REPLY
  le 28 2; bpp=$REPLY; le 30 4; comp=$REPLY; le 34 4; size=$REPLY
  [ "$info" -eq 40 ] || fail "$f : en-tête d'information de $info octets"
  # Heights of 2^31 and more are negative: top-down rows.
  [ "$w" -gt 0 ] && [ "$h" -gt 0 ] && [ "$h" -lt 2147483648 ] || fail "$f : taille $w x $h (lignes de bas en haut attendues)"
  [ "$bpp" -eq 24 ] && [ "$comp" -eq 0 ] || fail "$f : $bpp bits, compression $comp"
  stride=$(( (w * 3 + 3) / 4 * 4 ))
  [ "$size" -eq $(( stride * h )) ] || fail "$f : taille d'image $size au lieu de $(( stride * h ))"
  [ "$(stat -c %s "$f")" -eq $(( 54 + size )) ] || fail "$f : longueur de fichier $(stat -c %s "$f")"
}

# Fontconfig keeps its font cache until the process ends; that is not a leak
# of the tool's own.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$tool" "$work/pics" ||
  fail "make_demo_pictures a échoué"
made=$(cd "$work/pics" && find . -name '*.bmp' | sort)
[ -n "$made" ] || fail "aucune image écrite"
for f in $made; do check_bmp "$work/pics/$f"; done
committed=$(cd "$src/demo" && find . -name '*.bmp' | sort)
[ "$made" = "$committed" ] || fail "les images de demo/ ne sont pas celles de l'outil :
$(diff <(echo "$made") <(echo "$committed"))"
for f in $committed; do check_bmp "$src/demo/$f"; done

# Two starts: the first creates the combination file, the second finds it.
cp -r "$src/demo" "$work/demo"
rm -f "$work/demo/registre.dat" "$work/demo/"*.ORG "$work/demo/O_MOVES.H"
printf 'wait 100\nsnapshot 0 %s/panel.png\n' "$work" > "$work/script.txt"
for run in 1 2; do
  "$bin" -C "$work/demo" --headless --script "$work/script.txt" 2>"$work/err$run"; rc=$?
  [ $rc -eq 33 ] || fail "démarrage $run : code $rc au lieu de 801 (33) : $(cat "$work/err$run")"
done
if grep MESSAGEBOX "$work/err1" | grep -v 'WARNING COMBINAISON' | grep -q .; then
  fail "boîte d'erreur au premier démarrage : $(cat "$work/err1")"
fi
grep -q MESSAGEBOX "$work/err2" && fail "boîte au second démarrage : $(cat "$work/err2")"
[ -s "$work/panel.png" ] || fail "pas d'instantané"

h="$work/demo/O_MOVES.H"
[ -f "$h" ] || fail "O_MOVES.H absent (OUTPUTDB25 demande le source du contrôleur)"
for line in '#define NBCLAV 4' '#define NBSOM 25' '#define NBSTOPS 32' '#define NBMIXT 2' \
            '};//adr 753' '	L_Out_Org2x64(0x47,&m_som[9],1);'; do
  grep -qxF "$line" "$h" || fail "O_MOVES.H sans la ligne : $line"
done
[ "$(grep -c 'O_Move_N1_N2(&clav64acc' "$h")" -eq 7 ] || fail "O_MOVES.H : 7 accouplements attendus"
[ "$(grep -c 'L_Out_Org' "$h")" -eq 24 ] || fail "O_MOVES.H : 24 appels de cartes attendus"
[ "$(wc -l < "$work/demo/registre.dat")" -eq 2 ] || fail "registre.dat : une ligne par chargement"
echo "demo : images et chargement réussis"
