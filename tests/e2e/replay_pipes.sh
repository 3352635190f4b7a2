#!/usr/bin/env bash
# A performance on the demo organ, headless on the virtual clock: MIDI keys on
# two keyboards, a stop drawn by its action and one touched on the panel, a
# piston (a stored combination recalled) and the expression, recorded with
# "record start" / "record stop". Replayed in a fresh console it gives the
# same MIDI messages at the same times from the start, and the relay cards
# go through the same states in the same order. Then the organist plays
# along and touches a stop while it replays, and "replay stop" lets go of
# the replay's keys only; a file naming a keyboard the organ lacks plays the
# rest with one line in registre.dat; a broken file plays nothing.
# KEEP=DIR keeps the scripts and logs in DIR.
set -u
bin=$1; src=$2
work=${KEEP:-$(mktemp -d)}; [ -n "${KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
mkdir -p "$work"
fail() { echo "FAIL: $*"; exit 1; }
[ -f "$src/demo/Options.wri" ] || { echo "demo organ missing"; exit 77; }
dump=$(dirname "$bin")/midi-dump
[ -x "$dump" ] || { echo "midi-dump missing beside $bin"; exit 77; }

org=$work/org
rm -rf "$org"; cp -r "$src/demo" "$org"
rm -f "$org/"*.ORG "$org/registre.dat" "$org/O_MOVES.H"
rm -rf "$org/enregistrements"

run() {  # run NAME: script NAME.txt, logs NAME.midi and NAME.port
  "$bin" -C "$org" --headless --script "$work/$1.txt" --midi-log "$work/$1.midi" --port-log "$work/$1.port" \
    >"$work/$1.out" 2>"$work/$1.err"
  local rc=$?
  [ $rc -eq 33 ] || fail "$1: exit code $rc instead of 801 (33) ($(tail -3 "$work/$1.err"))"
}
# The MIDI log from the marker on (the CP counter's step, sent just before
# the recording or the replay starts), times counted from it.
fromMarker() { awk '/ BD 0E 01$/ && !on {t0 = $1; on = 1} on {$1 = $1 - t0; print}' "$1"; }
source "$(dirname "$0")/port_log.bash"
# The relay cards' successive states, each kept once, in order. The bus
# writes changed ranks first and refreshes the others now and then, so the
# state is rebuilt byte by byte; it counts from the first full sweep (the
# first byte written again), when every card byte is known.
relayStates() {
  card_writes "$1" | awk '
    { if (!($1 in v)) o[++n] = $1; else full = 1
      v[$1] = $2
      if (!full) next
      s = ""; for (i = 1; i <= n; i++) s = s o[i] "=" v[o[i]] " "
      if (s != prev) print s; prev = s }'
}

# ---- The live performance, recorded ----
cat > "$work/live.txt" <<'EOS'
midi-out-devices Sampler MIDI
midi-in-devices Teensy MIDI
wait 300
# Combination 5: Bourdon 8 and Flûte 4 of the Positif.
action stop 11 on
action stop 12 on
action store 5
action cancel-all
wait 20
action program up
record start
wait 20
midi 90 3C 64
wait 100
action stop 1 on
wait 50
midi 91 30 64
wait 100
# Montre 8 touched on the panel: off again
touch 340 85
wait 100
action recall 5
wait 100
action expression 12
midi 80 3C 40
wait 100
midi 91 30 00
wait 200
record stop
wait 20
EOS
run live
rec=$(sed -n 's/^RECORDING //p' "$work/live.err")
[ -n "$rec" ] || fail "no RECORDING line: $(cat "$work/live.err")"
case "$rec" in enregistrements/20??-??-??_??-??-??.mid) ;; *) fail "recording name: $rec" ;; esac
[ -f "$org/$rec" ] || fail "$rec missing"
[ -z "$(find "$org/enregistrements" -name '*.tmp' -o -name '.*tmp')" ] || fail "a temporary file was left behind"

# The file as any reader sees it: the conductor, four keyboards, the
# registration track; the notes on their keyboard's channel at their times.
"$dump" "$org/$rec" > "$work/dump" || fail "midi-dump: $(cat "$work/dump")"
grep -q '^header format=1 ntrks=6 division=1000$' "$work/dump" || fail "header: $(head -1 "$work/dump")"
notes=$(grep '^note' "$work/dump" | tr '\n' ',')
expect="noteon t=20 ch=0 n=60 v=100,noteoff t=470 ch=0 n=60 v=64,noteon t=170 ch=1 n=48 v=100,noteoff t=570 ch=1 n=48 v=64,"
[ "$notes" = "$expect" ] || fail "notes: $notes"
registration=$(awk '/^trackstart 5/,/^trackend 5/' "$work/dump" | grep ' t=' | grep -v 't=0 ' | tr '\n' ',')
expect="controller t=120 ch=9 c=16 v=1,controller t=270 ch=9 c=0 v=1,meta_seqspec t=370 len=6 hex=7d4f52060005,"
expect+="controller t=370 ch=9 c=17 v=11,controller t=370 ch=9 c=17 v=12,controller t=470 ch=13 c=13 v=12,"
expect+="meta_text t=770 type=6 len=3 hex=46494e,meta_eot t=770,"
[ "$registration" = "$expect" ] || fail "registration track: $registration"

# ---- Replayed in a fresh console ----
cat > "$work/replay.txt" <<EOS
midi-out-devices Sampler MIDI
midi-in-devices Teensy MIDI
wait 300
action program up
replay $rec
wait 1000
EOS
run replay
diff <(fromMarker "$work/live.midi") <(fromMarker "$work/replay.midi") > "$work/midi.diff" \
  || fail "the replay's MIDI differs: $(head -20 "$work/midi.diff")"
[ "$(fromMarker "$work/live.midi" | wc -l)" -ge 40 ] || fail "too little MIDI: $(fromMarker "$work/live.midi")"
relayStates "$work/live.port" > "$work/live.states"
relayStates "$work/replay.port" > "$work/replay.states"
[ "$(wc -l < "$work/live.states")" -ge 4 ] || fail "too few relay card states"
cmp -s "$work/live.states" "$work/replay.states" || fail "relay cards: the states differ"

# ---- Playing along, a touch during the replay, and stop ----
# The reference: Montre 8 and Bourdon 8 drawn, the organist's C6 alone.
cat > "$work/alone.txt" <<'EOS'
midi-out-devices Sampler MIDI
midi-in-devices Teensy MIDI
wait 300
action stop 1 on
action stop 2 on
wait 20
midi 90 48 64
wait 20
EOS
run alone
alone=$(relayStates "$work/alone.port" | tail -1)
cat > "$work/along.txt" <<EOS
midi-out-devices Sampler MIDI
midi-in-devices Teensy MIDI
wait 300
replay $rec
wait 150
midi 90 48 64
action stop 2 on
wait 100
replay stop
wait 50
midi 80 48 40
wait 50
EOS
run along
grep -q ' B9 10 02$' "$work/along.midi" || fail "the stop touched during the replay was not announced"
# With the replay's C5 and the organist's C6, then the organist's alone once
# the replay stopped (ranks change one by one, so that state comes among
# others), then silence.
relayStates "$work/along.port" > "$work/along.states"
grep -qxF "$alone" "$work/along.states" || fail "stopping the replay did not release its keys"
[ "$(tail -1 "$work/along.states")" = "$(head -1 "$work/along.states")" ] || fail "no silence at the end"

# ---- What the organ lacks, and a broken file ----
# One track: Montre 8 drawn, C5 on keyboard 1 and on channel 7 (no seventh
# keyboard) for 96 ticks (500 ms at 120 quarters a minute), stop 99 (none).
printf 'MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60MTrk\x00\x00\x00\x1c' > "$org/autre.mid"
printf '\x00\xb9\x10\x01\x00\x90\x3c\x64\x00\x96\x3c\x64\x60\x80\x3c\x40\x00\x86\x3c\x40' >> "$org/autre.mid"
printf '\x00\xb9\x10\x63\x00\xff\x2f\x00' >> "$org/autre.mid"
printf 'MThx nonsense' > "$org/casse.mid"
cat > "$work/bad.txt" <<'EOS'
midi-out-devices Sampler MIDI
midi-in-devices Teensy MIDI
wait 300
replay autre.mid
wait 600
replay casse.mid
wait 20
EOS
run bad
LC_ALL=C grep -a -q "Relecture de autre.mid : ignor.* 2 notes de claviers absents (.* clavier 7), 0 notes hors clavier, 1 jeux inconnus" \
  "$org/registre.dat" || fail "registre.dat: $(tail -3 "$org/registre.dat")"
grep -q "^REPLAY Relecture impossible de casse.mid : erreur 4 du lecteur MIDI" "$work/bad.err" \
  || fail "broken file: $(cat "$work/bad.err")"
[ "$(grep -a -c 'Relecture' "$org/registre.dat")" -eq 2 ] || fail "one line per file: $(grep -a Relecture "$org/registre.dat")"
relayStates "$work/bad.port" | sed -n 2p | grep -q . || fail "autre.mid played nothing"
echo "replay on the pipes: OK"
