#!/usr/bin/env bash
# Start-up of the real binary, headless: a snapshot of the main window, the
# missing options file, a missing arrow picture, a key press reaching the
# keyboard command step (D opens the ranks window).
set -u
bin=$1; src=$2
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cp -r "$src/demo" "$work/ok"
cat > "$work/s1.txt" <<EOS
wait 500
key 68
wait 500
snapshot 0 $work/main.png
snapshot 5 $work/ranks.png
EOS
"$bin" -C "$work/ok" --headless --script "$work/s1.txt" 2>"$work/err1"; rc=$?
[ $rc -eq 33 ] || fail "end of script: exit code $rc instead of 801 (33)"
[ -s "$work/main.png" ] || fail "no snapshot of the main window"
[ -s "$work/ranks.png" ] || fail "the D key did not open window 5"
head -c 8 "$work/main.png" | od -An -c | grep -q 'P   N   G' || fail "the snapshot is not a PNG"

mkdir "$work/empty"
"$bin" -C "$work/empty" --headless 2>"$work/err2"; rc=$?
[ $rc -eq $((899 & 255)) ] || fail "without Options.wri: exit code $rc instead of 899"
grep -q 'MESSAGEBOX MIDI_INPUTS | PAS DE FICHIER Options.wri' "$work/err2" || fail "message missing: $(cat "$work/err2")"

cp -r "$src/demo" "$work/noarrow"
rm "$work/noarrow/fleched.bmp"
"$bin" -C "$work/noarrow" --headless 2>"$work/err3"; rc=$?
[ $rc -eq $((988 & 255)) ] || fail "without fleched.bmp: exit code $rc instead of 988"
grep -q 'fleched.bmp | Erreur Répertoire boutons' "$work/err3" || fail "message missing: $(cat "$work/err3")"
echo "startup: 3 cases passed"
