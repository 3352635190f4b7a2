#!/usr/bin/env bash
# The recorder screen from the on-screen menu on the demo organ, headless on
# the virtual clock: keys played by MIDI while recording, "Store" writing them
# as "filemidi.mid" (each keyboard in its own track and channel, at its times
# within a tick), the play symbol playing that file back through the player
# as the same MIDI messages, the organ's relay output running on while the
# screen is shown, and "RETOUR" back to the stop panel and its menu.
set -u
bin=$1; src=$2
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
dump=$(dirname "$bin")/midi-dump
[ -x "$dump" ] || { echo "midi-dump missing next to $bin"; exit 77; }

cp -r "$src/demo" "$work/org"
org=$work/org

script() {  # script SECONDS-ON-THE-SCREEN
  cat <<EOS
midi-in-devices Teensy MIDI
midi-out-devices Sampler MIDI
wait 20
touch 60 10
touch 60 130
wait 20
snapshot 0 $work/recorder.png
touch 150 70
wait 100
midi 90 3C 64
wait 500
midi 91 30 64
wait 250
midi 80 3C 40
wait 250
midi 91 30 00
wait $1
touch 350 25
wait 20
touch 90 70
choose filemidi.mid
wait 2000
cancel
wait 20
touch 590 460
wait 20
snapshot 0 $work/back.png
touch 60 10
wait 20
EOS
}
run() {  # run NAME SECONDS
  script "$2" > "$work/$1.txt"
  "$bin" -C "$org" --headless --script "$work/$1.txt" --midi-log "$work/$1.midi" --port-log "$work/$1.port" \
    >"$work/$1.out" 2>"$work/$1.err"
}

run short 100; rc=$?
[ $rc -eq 33 ] || fail "end of script: exit code $rc instead of 801 (33) ($(tail -3 "$work/short.err"))"
[ -f "$org/filemidi.mid" ] || fail "filemidi.mid missing"
[ ! -e "$org/filemidi.mid.tmp" ] || fail "temporary file left behind"

# The stored file: the conductor, then keyboard 0 in track 1 on channel 0 and
# keyboard 1 in track 2 on channel 1, 192 ticks a second.
"$dump" "$org/filemidi.mid" > "$work/dump" || fail "midi-dump: $(cat "$work/dump")"
grep -q '^header format=1 ntrks=4 division=192$' "$work/dump" || fail "header: $(head -1 "$work/dump")"
grep -q '^meta_tempo t=0 us=1000000$' "$work/dump" || fail "tempo missing"
notes=$(grep '^note' "$work/dump" | sed 's/ t=/ /; s/ ch=/ /; s/ n=/ /; s/ v=/ /')
track1=$(awk '/^trackstart 1/,/^trackend 1/' "$work/dump" | grep -c '^note')
track2=$(awk '/^trackstart 2/,/^trackend 2/' "$work/dump" | grep -c '^note')
track3=$(awk '/^trackstart 3/,/^trackend 3/' "$work/dump" | grep -c '^note')
[ "$track1 $track2 $track3" = "2 2 0" ] || fail "notes per track: $track1 $track2 $track3 ($notes)"
# kind tick channel note: the first note-on is the origin; 500 ms = 96 ticks,
# 750 ms = 144, 1000 ms = 192, each within one tick.
check() {  # check KIND CHANNEL NOTE TICKS
  local line t
  line=$(echo "$notes" | awk -v k="$1" -v c="$2" -v n="$3" '$1 == k && $3 == c && $4 == n' | head -1)
  [ -n "$line" ] || fail "note $1 $2 $3 missing: $notes"
  t=$(( $(echo "$line" | cut -d' ' -f2) - t0 ))
  [ $t -ge $(($4 - 1)) ] && [ $t -le $(($4 + 1)) ] || fail "note $1 $2 $3 at $t instead of $4: $notes"
}
t0=$(echo "$notes" | awk '$1 == "noteon" && $3 == 0 { print $2; exit }')
check noteon 0 60 0
check noteon 1 48 96
check noteoff 0 60 144
check noteoff 1 48 192

# Played back by the player from the play symbol: the same four messages on
# the same channels, the note-offs as note-offs, 10 ms a tick at its first speed
# (the times in ticks x 10, each within 10 ms).
played=$(grep -E ' (8|9)[01] ' "$work/short.midi")
[ "$(echo "$played" | wc -l)" -eq 4 ] || fail "playback: $played"
p0=$(echo "$played" | head -1 | cut -d' ' -f1)
rel=$(echo "$played" | awk -v p0="$p0" '{ printf "%s %s %s %s\n", $1 - p0, $2, $3, $4 }')
expected="0 90 3C 64
960 91 30 64
1440 80 3C 00
1920 81 30 00"
paste <(echo "$rel") <(echo "$expected") | awk '{ d = $1 - $5; if (d < -10 || d > 10 || $2 != $6 || $3 != $7 || $4 != $8) bad = 1 }
  END { exit bad }' || fail "playback: $rel"

# Back on the panel: the menu unfolds again.
grep -q 'CHOOSER open cancelled' "$work/short.err" || fail "the player did not hand back control"
[ -s "$work/recorder.png" ] && [ -s "$work/back.png" ] || fail "snapshots missing"

# The organ keeps sounding on the recorder screen: its relay output goes on
# pass after pass, so three more seconds there mean many more port writes.
run long 3100
short=$(grep -c '^W D' "$work/short.port"); long=$(grep -c '^W D' "$work/long.port")
[ $((long - short)) -gt 1000 ] || fail "relay outputs on the recording screen: $short then $long"

echo "MIDI recorder: OK"
