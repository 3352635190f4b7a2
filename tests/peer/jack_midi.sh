#!/usr/bin/env bash
# The console on a real JACK server (dummy driver, no sound card) against a
# peer client named "ORGUE" with an input and an output port: the organ file
# names "ORGUE" for both directions, the console opens them by name, a
# program change sent by the peer comes back to it, and a note on a channel
# beyond the keyboards shows its box and ends the program.
set -u
bin=$1; src=$2
peer="$(dirname "$bin")/midi_peer"
command -v jackd >/dev/null || { echo "jackd missing"; exit 77; }
[ -x "$peer" ] || { echo "midi_peer missing"; exit 77; }
[ -d "$src/demo" ] || { echo "demo organ missing"; exit 77; }
work=$(mktemp -d)
export TSAN_OPTIONS="${TSAN_OPTIONS:+$TSAN_OPTIONS:}suppressions=$src/tests/peer/jack.tsan.supp"
fail() { echo "FAIL: $*"; exit 1; }

# A server of our own name, so that other tests' servers are left alone;
# always the same name, as JACK reclaims a dead server's entry in its small
# table of servers only for the same name.
export JACK_DEFAULT_SERVER="orgue_midi_peer"
jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
jack=$!
peer_pid=
cleanup() {
  [ -n "$peer_pid" ] && kill "$peer_pid" 2>/dev/null
  kill "$jack" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
up=
for _ in $(seq 100); do "$peer" --name probe >/dev/null 2>&1 && { up=1; break; }; sleep 0.1; done
[ -n "$up" ] || fail "the JACK server does not start: $(cat "$work/jackd.log")"

cp -r "$src/demo" "$work/demo"
sed -i 's/^MIDI_INPUTS:.*/MIDI_INPUTS:ORGUE/; s/^MIDI_OUTPUTS:.*/MIDI_OUTPUTS:ORGUE/' "$work/demo/Options.wri"
grep -q '^CLAVIERS 4' "$work/demo/Options.wri" || fail "the demo organ no longer has 4 keyboards"

# The peer waits until the console is connected both ways and its output is
# ready, then plays its part; the console waits long enough for it.
"$peer" --ready "$work/peer.ready" --record "$work/peer.rec" --timeout 20 connected roundtrip C2 05 \
  send 95 3C 64 sleep 500 >"$work/peer.out" 2>&1 &
peer_pid=$!
# The peer's ports are registered before the console starts, so that the
# console finds them by name at its first look, however slow the machine.
for _ in $(seq 200); do [ -e "$work/peer.ready" ] && break; sleep 0.05; done
[ -e "$work/peer.ready" ] || fail "the peer did not register with JACK: $(cat "$work/peer.out")"
printf 'wait 15000\n' > "$work/script.txt"
"$bin" -C "$work/demo" --headless --real-time --midi jack --script "$work/script.txt" \
  --midi-log "$work/midi.log" 2>"$work/err"
rc=$?
wait "$peer_pid"; peer_rc=$?; peer_pid=

err=$(cat "$work/err")
[ $peer_rc -eq 0 ] || fail "the peer did not receive the program change (exit code $peer_rc): $(cat "$work/peer.out"); console: $err"
grep -qxF 'C2 05' "$work/peer.rec" || fail "program change missing at the peer: $(cat "$work/peer.rec")"
grep -qE '^[0-9]+ C2 05$' "$work/midi.log" || fail "program change missing from the log: $(cat "$work/midi.log"); console: $err"
grep -qF 'MESSAGEBOX ***Erreur MIDI NoteOn | Canal en entrée 5 > nombre de claviers vérifiez NBCLAV 4' <<<"$err" ||
  fail "no channel box: $err"
[ $rc -eq 0 ] || fail "exit code $rc instead of 0 after the channel error: $err"
echo "jack_midi: ORGUE devices opened by name, sending and channel error"
