#!/usr/bin/env bash
# Every secondary window of the demo organ (two screens of 1280 x 740 pixels)
# is its content's size and stands on one screen: its snapshot's size against
# what its content needs.
set -u
bin=$1; src=$2
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cp -r "$src/demo" "$work/org"
# One note held for ten seconds: the player's window stays up for its snapshot.
{
  printf 'MThd\0\0\0\6\0\0\0\1\0\140'
  printf 'MTrk\0\0\0\15\0\220\74\144\207\150\220\74\0\0\377\57\0'
} > "$work/org/long.mid"
cat > "$work/sizes.txt" <<EOS
midi-in-devices Teensy MIDI
midi-out-devices Sampler MIDI
wait 20
touch 130 20
wait 20
snapshot 2 $work/2.png
touch 144 135 2
wait 20
touch 250 20
wait 20
snapshot 3 $work/3.png
touch 437 126 3
wait 20
touch 60 10
touch 60 150
wait 20
snapshot 4 $work/4.png
key 68
wait 20
snapshot 5 $work/5.png
key 68
key 86
wait 20
snapshot 1 $work/1.png
key 86
wait 20
touch 60 10
touch 60 110
choose long.mid
wait 500
snapshot 7 $work/7.png
touch 300 300 7
wait 20
touch 300 300 7
wait 20
EOS
"$bin" -C "$work/org" --headless --script "$work/sizes.txt" >"$work/out" 2>"$work/err"
size() { od -An -j16 -N8 -tu1 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 "x" $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }'; }

# window, pixel size: its content in logical units at 2 pixels across and
# 740/480 down.
#   2 keypad: 3 keys of 54 units, 10 apart, and 10 more; 4 rows and 60 under them
#   3 name keyboard: 11 keys, 4 rows, and the margins of the same kind
#   4 monitor: the widest line, the close button, 50 high
#   5 ranks: one screen wide, 25 ranks of 13 units and the top margin
#   1 virtual keyboards: 450 wide, 4 keyboards of 37 units, the pedalboard's
#     gap and the touched note under it
#   7 player: one screen wide, 400 high
expected='2 358x334
3 1170x336
4 498x77
5 1280x539
1 900x346
7 1280x616'
while read -r n want; do
  [ -s "$work/$n.png" ] || fail "no snapshot of window $n ($(tail -3 "$work/err"))"
  got=$(size "$work/$n.png")
  [ "$got" = "$want" ] || fail "window $n is $got pixels, its content $want"
  [ "${got%x*}" -le 1280 ] && [ "${got#*x}" -le 740 ] || fail "window $n ($got) does not fit one screen"
done <<<"$expected"
echo "window sizes: OK"
