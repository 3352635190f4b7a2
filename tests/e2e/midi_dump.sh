#!/usr/bin/env bash
# The midi-dump tool beside the console binary: its exact lines for a small
# two-track file, the same file through standard input, a cut file whose exit
# status is the reader's result code, the packets option, the usage error and
# the help.
set -u
bin=$1; src=$2
dump=$(dirname "$bin")/midi-dump
[ -x "$dump" ] || { echo "midi-dump missing next to $bin"; exit 77; }
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

hex() { for b in $1; do printf "\\x$b"; done; }
be32() { hex "$(printf '%02x %02x %02x %02x' $(($1 >> 24 & 255)) $(($1 >> 16 & 255)) $(($1 >> 8 & 255)) $(($1 & 255)))"; }
chunk() { printf 'MTrk'; be32 "$(wc -w <<<"$1")"; hex "$1"; }

conductor="00 ff 03 05 4f 72 67 75 65 00 ff 51 03 07 a1 20 00 ff 58 04 04 02 18 08 00 ff 59 02 fe 00 00 ff 2f 00"
notes="00 c0 13 00 90 3c 40 60 3c 00 00 b0 07 64 00 e0 00 40 00 f0 03 7e 7f f7 10 f7 02 f3 01 00 ff 7f 02 00 41 00 ff 2f 00"
{ printf 'MThd'; be32 6; hex "00 01 00 02 00 60"; chunk "$conductor"; chunk "$notes"; } > "$work/orgue.mid"

cat > "$work/expected" <<'EOS'
header format=1 ntrks=2 division=96
trackstart 0
meta_text t=0 type=3 len=5 hex=4f72677565
meta_tempo t=0 us=500000
meta_timesig t=0 num=4 den=4 clocks=24 n32=8
meta_keysig t=0 sf=-2 mi=0
meta_eot t=0
trackend 0
trackstart 1
program t=0 ch=0 p=19
noteon t=0 ch=0 n=60 v=64
noteon t=96 ch=0 n=60 v=0
controller t=96 ch=0 c=7 v=100
pitchbend t=96 ch=0 v=0
sysex t=96 len=4 hex=f07e7ff7
escape t=112 len=2 hex=f301
meta_seqspec t=112 len=2 hex=0041
meta_eot t=112
trackend 1
result 0
EOS

"$dump" "$work/orgue.mid" > "$work/out1"; rc=$?
[ $rc -eq 0 ] || fail "whole file: exit code $rc"
diff "$work/expected" "$work/out1" || fail "different lines for a file"

"$dump" - < "$work/orgue.mid" > "$work/out2"; rc=$?
[ $rc -eq 0 ] || fail "standard input: exit code $rc"
diff "$work/expected" "$work/out2" || fail "different lines through standard input"
cat "$work/orgue.mid" | "$dump" --packets - > "$work/out3" || fail "pipe with --packets"
diff "$work/expected" "$work/out3" || fail "different lines through a pipe"

# Cut inside the second track: the input ends early, result 2.
head -c 70 "$work/orgue.mid" | "$dump" - > "$work/out4"; rc=$?
[ $rc -eq 2 ] || fail "truncated file: exit code $rc instead of 2"
[ "$(tail -n 1 "$work/out4")" = "result 2" ] || fail "last line: $(tail -n 1 "$work/out4")"

# A sysex in two packets: one line with --packets, a sysex and an escape without.
{ printf 'MThd'; be32 6; hex "00 00 00 01 00 60"; chunk "00 f0 02 43 10 05 f7 02 20 f7"; } > "$work/packets.mid"
"$dump" --packets "$work/packets.mid" | grep -qx 'sysex t=5 len=5 hex=f0431020f7' || fail "--packets has no effect"
"$dump" "$work/packets.mid" | grep -qx 'escape t=5 len=2 hex=20f7' || fail "sysex continuation without --packets"

# A real file from the samples: as many note lines as the file holds.
[ "$("$dump" "$src/tests/data/midi/drum.mid" | grep -c '^noteon ')" -eq 36 ] || fail "drum.mid: notes"

# Usage errors: a French line on standard error, nothing on standard output, 64.
"$dump" > "$work/o" 2> "$work/e"; rc=$?
[ $rc -eq 64 ] || fail "no argument: exit code $rc instead of 64"
[ ! -s "$work/o" ] && grep -q '^Usage : midi-dump' "$work/e" || fail "usage message: $(cat "$work/e")"
"$dump" --bavard "$work/orgue.mid" > /dev/null 2>&1; rc=$?
<<<<<<< HEAD
[ $rc -eq 64 ] || fail "option inconnue : code $rc au lieu de 64"
"$dump" --help > "$work/o" 2> "$work/e"; rc=$?
[ $rc -eq 0 ] && [ ! -s "$work/e" ] && grep -q -- '--packets' "$work/o" || fail "--help : code $rc, $(cat "$work/e")"
=======
[ $rc -eq 64 ] || fail "unknown option: exit code $rc instead of 64"
>>>>>>> english
"$dump" "$work/absent.mid" > /dev/null 2>&1; rc=$?
[ $rc -eq 66 ] || fail "missing file: exit code $rc instead of 66"
echo "midi-dump: OK"
