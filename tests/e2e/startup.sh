#!/usr/bin/env bash
# Start-up of the real binary, headless: a snapshot of the main window, the
# missing options file, a missing arrow picture, a key press reaching the
# keyboard command step (D opens the ranks window).
set -u
bin=$1; src=$2
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
fail() { echo "ÉCHEC : $*"; exit 1; }

cp -r "$src/demo" "$work/ok"
cat > "$work/s1.txt" <<EOS
wait 500
key 68
wait 500
snapshot 0 $work/main.png
snapshot 5 $work/ranks.png
EOS
"$bin" -C "$work/ok" --headless --script "$work/s1.txt" 2>"$work/err1"; rc=$?
[ $rc -eq 33 ] || fail "fin du script : code $rc au lieu de 801 (33)"
[ -s "$work/main.png" ] || fail "pas d'instantané de la fenêtre principale"
[ -s "$work/ranks.png" ] || fail "la touche D n'a pas ouvert la fenêtre 5"
head -c 8 "$work/main.png" | od -An -c | grep -q 'P   N   G' || fail "l'instantané n'est pas un PNG"

mkdir "$work/empty"
"$bin" -C "$work/empty" --headless 2>"$work/err2"; rc=$?
[ $rc -eq $((899 & 255)) ] || fail "sans Options.wri : code $rc au lieu de 899"
grep -q 'MESSAGEBOX MIDI_INPUTS | PAS DE FICHIER Options.wri' "$work/err2" || fail "message absent : $(cat "$work/err2")"

cp -r "$src/demo" "$work/noarrow"
rm "$work/noarrow/fleched.bmp"
"$bin" -C "$work/noarrow" --headless 2>"$work/err3"; rc=$?
[ $rc -eq $((988 & 255)) ] || fail "sans fleched.bmp : code $rc au lieu de 988"
grep -q 'fleched.bmp | Erreur Répertoire boutons' "$work/err3" || fail "message absent : $(cat "$work/err3")"
echo "startup : 3 cas réussis"
