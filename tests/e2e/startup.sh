#!/usr/bin/env bash
# Start-up of the real binary, headless: a snapshot of the main window, the
# missing options file, a missing arrow picture, a key press reaching the
# keyboard command step (D opens the ranks window). Names that point at a
# device, a FIFO or a folder are unreadable files, never a hang, while the
# script itself may come through a pipe. Without a display and without
# --headless the console ends with code 3, whatever driver SDL would pick.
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
# A file name that is no file: the picture's message and its exit, the
# options file's, or the combination file's warning; then the path and what
# it points at on standard error. timeout catches a hang.
while read -r name target code message; do
  dir=$work/odd_$name$(basename "$target")
  cp -r "$src/demo" "$dir"
  rm -f "$dir/$target"
  case $name in
    device) ln -s /dev/zero "$dir/$target" ;;
    fifo) mkfifo "$dir/$target" ;;
    folder) mkdir "$dir/$target" ;;
  esac
  printf 'wait 10\n' | timeout 30 "$bin" -C "$dir" --headless --script /dev/stdin 2>"$dir.err"; rc=$?
  [ $rc -ne 124 ] || fail "$target ($name): the console hangs"
  [ $rc -eq $((code & 255)) ] || fail "$target ($name): exit code $rc instead of $code: $(tail -3 "$dir.err")"
  grep -q "$message" "$dir.err" || fail "$target ($name): message missing: $(cat "$dir.err")"
  grep -q "^orgue : .*$target : .*pas un fichier" "$dir.err" ||
    fail "$target ($name): path and reason missing: $(cat "$dir.err")"
done <<'CASES'
device fleched.bmp  988 fleched.bmp | Erreur Répertoire boutons
fifo   fleched.bmp  988 fleched.bmp | Erreur Répertoire boutons
folder fleched.bmp  988 fleched.bmp | Erreur Répertoire boutons
fifo   Options.wri  899 PAS DE FICHIER Options.wri
device Options.ORG  801 Fichier des combinaisons illisible
fifo   Options.ORG  801 Fichier des combinaisons illisible
CASES

# No display: DISPLAY and WAYLAND_DISPLAY unset, not headless; also when SDL
# is told to use its offscreen driver, which would run with no window.
for driver in "" offscreen; do
  env -u DISPLAY -u WAYLAND_DISPLAY ${driver:+SDL_VIDEODRIVER=$driver} \
    timeout 30 "$bin" -C "$work/ok" --midi sim --port none 2>"$work/err5"; rc=$?
  [ $rc -eq 3 ] || fail "no display (${driver:-SDL choosing}): exit code $rc instead of 3: $(cat "$work/err5")"
  grep -q 'aucun affichage disponible' "$work/err5" || fail "no display: message missing: $(cat "$work/err5")"
done
echo "startup: 6 cases passed"
