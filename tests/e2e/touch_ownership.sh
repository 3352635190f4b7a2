#!/usr/bin/env bash
# A touch belongs to what it lands on, and nothing the organist confirms is
# lost, on the demo organ headless: menu items over stops, a piece stopped in
# the middle of a long rest and the touch that dismisses the stop banner over
# a piston, a name confirmed with OK, another combination file opened after a
# change.
set -u
bin=$1; src=$2
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

devices='midi-in-devices Teensy MIDI
midi-out-devices Sampler MIDI'
MENU='touch 60 10'
item() { echo "touch 60 $((20 * $1 + 10))"; }
PISTON2='145 276'      # combination piston 2, under the stop banner
BOMBARDE='64 165'      # a stop of the pedal block
ENREG='65 320'
NAME='250 20'         # the combination name label

cp -r "$src/demo" "$work/org"
run() {  # run NAME: the script is $work/NAME.txt
  "$bin" -C "$work/org" --headless --script "$work/$1.txt" --midi-log "$work/$1.midi" \
    >"$work/$1.out" 2>"$work/$1.err"
}
printf '%s\nwait 20\n' "$devices" > "$work/first.txt"
run first
[ -f "$work/org/Options.ORG" ] || fail "no combination file after a first run"
size=$(stat -c %s "$work/org/Options.ORG")
stops=$(( (size - 64000) / 1000 ))

# 1. Menu items lying over stops: opening the monitor and the documentation
#    draws no stop and sends no stop message.
cat > "$work/menu.txt" <<EOS
$devices
wait 20
$MENU
$(item 7)
wait 20
$MENU
$(item 8)
wait 20
touch 575 457
wait 20
$MENU
$MENU
wait 20
EOS
run menu
! grep -q ' B9 ' "$work/menu.midi" || fail "a menu touch reached a stop: $(grep ' B9 ' "$work/menu.midi")"
grep -q '^DOCUMENTATION help.rtf$' "$work/menu.err" || fail "the documentation was not shown"
! grep -q '^SPAWN' "$work/menu.err" || fail "a program was started: $(grep '^SPAWN' "$work/menu.err")"

# 2. A piece holding one note through a 30 s rest, stopped by a touch after
#    one second: the note ends at once. The banner's dismissing touch is
#    released over piston 2, which must not recall its combination.
{
  printf 'MThd\0\0\0\6\0\0\0\1\0\140'
  printf 'MTrk\0\0\0\15\0\220\74\144\227\70\220\74\0\0\377\57\0'
} > "$work/org/rest.mid"
cat > "$work/rest.txt" <<EOS
$devices
wait 20
$MENU
$(item 5)
choose rest.mid
wait 1000
touch 300 300 7
wait 50
down 300 300 7
wait 5
up $PISTON2
wait 50
EOS
run rest
on=$(grep ' 90 3C 64$' "$work/rest.midi" | head -1 | cut -d' ' -f1)
off=$(grep -E ' (80 3C|90 3C 00)' "$work/rest.midi" | head -1 | cut -d' ' -f1)
[ -n "$on" ] && [ -n "$off" ] || fail "the rest piece: $(cat "$work/rest.midi")"
held=$((off - on))
[ "$held" -ge 900 ] && [ "$held" -le 1100 ] || fail "the note ended ${held} ms after its start, not at the touch"
grep -q '^BANNER Stop LECTUR MIDI ?$' "$work/rest.err" || fail "no stop banner"
! grep -q ' B9 ' "$work/rest.midi" || fail "the banner's touch recalled a combination"

# 3. A name typed and confirmed with OK stays with combination 0 without
#    ENREG; a stop stored with ENREG is saved into the first file before
#    another one is opened.
cp "$work/org/Options.ORG" "$work/org/autre.ORG"
cat > "$work/keep.txt" <<EOS
$devices
wait 20
touch $NAME
wait 20
touch 80 55 3
touch 285 126 3
touch 437 126 3
wait 20
touch $BOMBARDE
touch $ENREG
wait 250
$MENU
$(item 2)
choose autre.ORG
wait 20
EOS
run keep
name=$(dd if="$work/org/Options.ORG" bs=1 skip=$((1000 * stops)) count=2 2>/dev/null)
[ "$name" = "ab" ] || fail "combination 0's name in the first file: '$name'"
on=$(head -c "$stops" "$work/org/Options.ORG" | od -An -tu1 | tr -s ' \n' '\n' | grep -c '^1$')
[ "$on" -eq 1 ] || fail "combination 0 in the first file holds $on stops on, not 1"
grep -q "CHOOSER open $work/org/autre.ORG" "$work/keep.err" || fail "the second file was not opened"

echo "touch ownership: OK"
