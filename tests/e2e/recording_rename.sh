#!/usr/bin/env bash
# A recording renamed by touch on the recorder screen of the demo organ: the
# line chosen, RENOMMER, the old name cleared with DEL and a new one typed on
# the name keyboard, OK. A second recording given the same name is refused
# with a box, and neither file is lost.
set -u
bin=$1; src=$2
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
[ -f "$src/demo/Options.wri" ] || { echo "demo organ missing"; exit 77; }

cp -r "$src/demo" "$work/org"
org=$work/org
rec=$org/enregistrements

# One short recording a run (a key held for 200 ms).
record() {
  cat > "$work/record.txt" <<EOS
wait 100
record start
action key 0 60 down
wait 200
action key 0 60 up
record stop
wait 1100
EOS
  "$bin" -C "$org" --headless --script "$work/record.txt" >/dev/null 2>"$work/record.err" \
    || true
  grep -q '^RECORDING ' "$work/record.err" || fail "no recording made: $(tail -3 "$work/record.err")"
}

# The recorder screen from the menu, the newest recording chosen, RENOMMER,
# DEL, "orgue" typed, OK. Keys of the name keyboard (window 3) by column and
# row: 51 units apart across, 36 down.
rename_newest() {
  cat > "$work/rename.txt" <<EOS
wait 300
touch 60 10
touch 60 130
wait 300
touch 100 190
wait 100
touch 590 315
wait 300
touch 540 21 3
wait 150
touch 489 57 3
wait 150
touch 234 57 3
wait 150
touch 234 93 3
wait 150
touch 387 57 3
wait 150
touch 183 57 3
wait 150
touch 438 129 3
wait 300
EOS
  "$bin" -C "$org" --headless --script "$work/rename.txt" >/dev/null 2>"$work/rename.err" || true
}

record
first=$(ls "$rec")
rename_newest
[ "$(ls "$rec")" = "orgue.mid" ] || fail "after the rename the folder holds: $(ls "$rec")"

# A second recording (a second later, so it is the newest) named the same:
# refused, both kept.
sleep 1
record
second=$(ls "$rec" | grep -v '^orgue\.mid$')
[ -n "$second" ] || fail "second recording missing"
rename_newest
grep -q '^MESSAGEBOX ENREGISTREMENTS | Renommage impossible' "$work/rename.err" \
  || fail "no refusal for a taken name: $(grep MESSAGEBOX "$work/rename.err")"
[ -f "$rec/orgue.mid" ] && [ -f "$rec/$second" ] || fail "a recording was lost: $(ls "$rec")"
[ "$first" != "$second" ] || fail "the two recordings share a name"
echo "recording renamed by touch: OK"
