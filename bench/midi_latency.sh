#!/usr/bin/env bash
# MIDI-in to MIDI-out time of a program change passed on by the console,
# through a JACK server with the dummy driver: the peer sends each program
# change once the previous one has come back and prints the median and the
# 99th percentile, in the audio stream and in real time.
#   bash bench/midi_latency.sh BUILD_DIR [PERIOD_FRAMES] [MESSAGES]
# The console runs headless on the demo organ (copied), as in the peer test.
# JACKD_OPTS adds server options: -S (synchronous mode) makes the server wait
# for late clients, which without real-time scheduling on a loaded machine
# otherwise lose a cycle's events now and then (the peer counts them lost).
set -u
build=$1; period=${2:-256}; count=${3:-1000}
src=$(cd "$(dirname "$0")/.." && pwd)
bin="$build/orgue"; peer="$build/midi_peer"
command -v jackd >/dev/null || { echo "jackd missing"; exit 77; }
[ -x "$bin" ] && [ -x "$peer" ] || { echo "orgue or midi_peer not built in $build"; exit 2; }
work=$(mktemp -d)
# One fixed server name: JACK keeps a small table of servers and reclaims a
# dead server's entry only for the same name.
export JACK_DEFAULT_SERVER="orgue_midi_bench"
jackd -n "$JACK_DEFAULT_SERVER" --no-realtime ${JACKD_OPTS:-} -d dummy -r 48000 -p "$period" >"$work/jackd.log" 2>&1 &
jack=$!
console=
# The server goes first, so that it leaves its table entry cleanly; the
# console's clients are told it has gone.
trap 'kill $jack 2>/dev/null; wait $jack 2>/dev/null; [ -n "$console" ] && kill $console 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do "$peer" --name probe >/dev/null 2>&1 && break; sleep 0.1; done

cp -r "$src/demo" "$work/demo"
sed -i 's/^MIDI_INPUTS:.*/MIDI_INPUTS:ORGUE/; s/^MIDI_OUTPUTS:.*/MIDI_OUTPUTS:ORGUE/' "$work/demo/Options.wri"
printf 'wait %d\n' $(( 3000 + count * 30 )) > "$work/script.txt"
"$bin" -C "$work/demo" --headless --real-time --midi jack --script "$work/script.txt" ${MIDI_LOG:+--midi-log "$MIDI_LOG"} 2>"$work/err" &
console=$!
"$peer" --timeout $(( 10 + count / 20 )) connected sleep 500 latency "$count"
exit $?
