#!/usr/bin/env bash
# The combination file survives a console killed while it saves: the demo
# console stores and saves over and over (a stop toggled, ENREG, the menu's
# "Save Combinaison"), and is killed with SIGKILL at a random moment, KILLS
# times (50 unless the environment says otherwise). After each kill the file
# on disk must be the old or the new file, whole, byte for byte, and the
# console must start again, load it and close normally.
set -u
bin=$1; src=$2
kills=${KILLS:-50}
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
[ -f "$src/demo/Options.wri" ] || { echo "demo organ missing"; exit 77; }

cp -r "$src/demo" "$work/demo"
rm -f "$work/demo/"*.ORG "$work/demo/"*.ORG.tmp "$work/demo/registre.dat" "$work/demo/O_MOVES.H"
org=$work/demo/Options.ORG
run() { "$bin" -C "$work/demo" --headless --script "$1" 2>"$work/err"; }

# Demo layout: Montre 8 (block 0, stop 0) at (354, 98), ENREG at (65, 321);
# the menu opens at (60, 10) and "Save Combinaison" is its fourth line.
printf 'wait 50\n' > "$work/start.txt"
printf 'wait 300\ntouch 354 98\ntouch 65 321\nwait 300\n' > "$work/store.txt"
{
  echo "wait 300"
  for _ in $(seq 1 400); do
    printf 'touch 354 98\ntouch 65 321\nwait 300\ntouch 60 10\ntouch 60 70\n'
  done
} > "$work/saves.txt"

# The only two files the saves can write: every combination empty (as the
# first start creates it), and combination 0 holding Montre 8.
run "$work/start.txt"; rc=$?
[ $rc -eq 33 ] || fail "first start: exit code $rc: $(cat "$work/err")"
cp "$org" "$work/empty.ORG"
run "$work/store.txt"; rc=$?
[ $rc -eq 33 ] || fail "store: exit code $rc"
cp "$org" "$work/montre.ORG"
size=$(stat -c %s "$work/empty.ORG")
[ "$size" -eq $((1000 * (39 + 64))) ] || fail "file of $size bytes"
cmp -s "$work/empty.ORG" "$work/montre.ORG" && fail "ENREG changed nothing"

whole() {
  [ -f "$org" ] || return 1
  [ "$(stat -c %s "$org")" -eq "$size" ] || return 1
  cmp -s "$org" "$work/empty.ORG" || cmp -s "$org" "$work/montre.ORG"
}

mid_save=0
for k in $(seq 1 "$kills"); do
  "$bin" -C "$work/demo" --headless --script "$work/saves.txt" 2>/dev/null &
  pid=$!
  sleep "0.$((RANDOM % 700 + 100))"
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  [ -e "$org.tmp" ] && mid_save=$((mid_save + 1))
  whole || fail "kill $k: combination file damaged ($(stat -c %s "$org" 2>/dev/null || echo absent) bytes)"
  run "$work/start.txt"; rc=$?
  [ $rc -eq 33 ] || fail "kill $k: the console does not start again (exit code $rc): $(cat "$work/err")"
  grep -q 'WARNING COMBINAISON' "$work/err" && fail "kill $k: combination file lost"
  whole || fail "kill $k: file damaged after the restart"
  [ -e "$org.tmp" ] && fail "kill $k: temporary file left by the save"
done
echo "combination_kill: $kills hard kills, $mid_save of them during a save; file intact every time"
