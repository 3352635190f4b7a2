#!/usr/bin/env bash
# The MIDI file player from the on-screen menu on the demo organ, headless on
# the virtual clock: a piece whose notes end with note-offs sent on the
# channels of its tracks at their times, the chooser coming back after it, a
# longer piece whose roll wraps, stopped by a touch with its sounding note
# released and the banner, the panel and the main loop back, a cancelled
# chooser; the event log and the play list beside the files.
set -u
bin=$1; src=$2
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cp -r "$src/demo" "$work/org"
org=$work/org

# Conductor track, then track 1 (two notes ended by note-offs, channel 5 in
# the file) and track 2 (one note ended by velocity 0); 96 ticks a quarter.
{
  printf 'MThd\0\0\0\6\0\1\0\3\0\140'
  printf 'MTrk\0\0\0\4\0\377\57\0'
  printf 'MTrk\0\0\0\24\0\225\74\144\60\205\74\100\0\225\76\144\60\205\76\100\0\377\57\0'
  printf 'MTrk\0\0\0\14\0\221\60\144\140\221\60\0\0\377\57\0'
} > "$org/piece.mid"
# 80 notes 10 ticks apart on track 0 of a format 0 file, each ended when the
# next one starts: 100 ms a note, the roll wraps after about 6.3 s.
{
  body=$(printf '\\0\\220\\%03o\\144' 48)
  for i in $(seq 1 79); do
    body+=$(printf '\\12\\200\\%03o\\100\\0\\220\\%03o\\144' $((48 + (i - 1) % 24)) $((48 + i % 24)))
  done
  body+='\0\377\57\0'
  len=$(printf "$body" | wc -c)
  printf 'MThd\0\0\0\6\0\0\0\1\0\140MTrk'
  printf "\\$(printf %03o $((len >> 24 & 255)))\\$(printf %03o $((len >> 16 & 255)))\\$(printf %03o $((len >> 8 & 255)))\\$(printf %03o $((len & 255)))"
  printf "$body"
} > "$org/long.mid"
[ "$(head -c 4 "$org/long.mid")" = MThd ] || fail "long.mid badly made"

cat > "$work/play.txt" <<EOS
midi-in-devices Teensy MIDI
midi-out-devices Sampler MIDI
wait 20
touch 60 10
touch 60 110
choose piece.mid
wait 2000
choose long.mid
wait 7000
snapshot 7 $work/roll.png
touch 300 300 7
wait 50
touch 300 300 7
wait 50
snapshot 0 $work/panel.png
touch 60 10
touch 60 110
cancel
wait 20
EOS
"$bin" -C "$org" --headless --script "$work/play.txt" --midi-log "$work/play.midi" >"$work/play.out" 2>"$work/play.err"
rc=$?
[ $rc -eq 33 ] || fail "end of script: exit code $rc instead of 801 (33) ($(tail -3 "$work/play.err"))"

# The first piece: tracks 1 and 2 on channels 0 and 1, 48 ticks = 480 ms, the
# file's note-offs sent, ties to the lower track.
notes=$(grep -E ' (8|9)[01] ' "$work/play.midi" | head -6)
t0=$(echo "$notes" | head -1 | cut -d' ' -f1)
rel=$(echo "$notes" | awk -v t0="$t0" '{ $1 = $1 - t0; print }')
expected='0 90 3C 64
0 91 30 64
480 80 3C 00
480 90 3E 64
960 80 3E 00
960 81 30 00'
[ "$rel" = "$expected" ] || fail "first piece: $rel"

# The second piece, stopped: every note started was ended, on channel 0.
ons=$(grep -c ' 90 [0-9A-F][0-9A-F] 64$' "$work/play.midi")
offs=$(grep -c ' 80 [0-9A-F][0-9A-F] 00$' "$work/play.midi")
[ "$ons" -eq "$offs" ] || fail "notes left held: $ons note-ons, $offs note-offs"
[ "$ons" -gt 62 ] && [ "$ons" -lt 82 ] || fail "stop of the second piece: $ons notes played"
grep -q '^BANNER Stop LECTUR MIDI ?$' "$work/play.err" || fail "stop banner missing"
grep -q 'CHOOSER open cancelled' "$work/play.err" || fail "the chooser did not come back"

# The play list of the last file and its event log, in the working folder.
[ "$(head -1 "$org/f_evts.wri")" = "$org/long.mid" ] || fail "f_evts.wri: $(head -1 "$org/f_evts.wri")"
[ "$(wc -l < "$org/f_evts.wri")" -eq 160 ] || fail "f_evts.wri: $(wc -l < "$org/f_evts.wri") lines"
grep -q '^     1     0    10     0    48  DO   1$' "$org/f_evts.wri" || fail "f_evts.wri: $(sed -n 3p "$org/f_evts.wri")"
[ "$(head -1 "$org/midiout.evt")" = "DECODAGE DU FICHIER:$org/long.mid" ] || fail "midiout.evt: $(head -1 "$org/midiout.evt")"
grep -q '^     1 TRACK: 0       10: NOTE OFF: ch= 0, note=48, =  DO,vel=64\.$' "$org/midiout.evt" \
  || fail "midiout.evt: $(sed -n 4p "$org/midiout.evt")"
[ -s "$work/roll.png" ] && [ -s "$work/panel.png" ] || fail "snapshots missing"
[ -z "$(cat "$work/play.out")" ] || fail "unexpected output: $(cat "$work/play.out")"

# A file that is no MIDI file and one that is not there: the reader's lines,
# nothing played, the chooser back.
printf 'RIFF....' > "$org/faux.mid"
cat > "$work/bad.txt" <<EOS
midi-in-devices Teensy MIDI
midi-out-devices Sampler MIDI
wait 20
touch 60 10
touch 60 110
choose faux.mid
choose absent.mid
cancel
wait 20
EOS
"$bin" -C "$org" --headless --script "$work/bad.txt" --midi-log "$work/bad.midi" >"$work/bad.out" 2>"$work/bad.err"
expected="Sorry, an error occured: rdmid() = 4.
Sorry, could not open file '$org/absent.mid'."
[ "$(cat "$work/bad.out")" = "$expected" ] || fail "unreadable files: $(cat "$work/bad.out")"
! grep -qE ' (8|9)[0-9A-F] ' "$work/bad.midi" || fail "notes were played"
[ "$(grep -c 'CHOOSER open' "$work/bad.err")" -eq 3 ] || fail "choosers: $(grep CHOOSER "$work/bad.err")"

echo "MIDI player: OK"
