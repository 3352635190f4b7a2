#!/usr/bin/env bash
# The demo organ: its picture tool writes pictures the console accepts, the
# pictures in demo/ are that tool's set, and the demo loads headless without
# any error box, writing the controller source of the whole organ.
set -u
bin=$1; src=$2
tool="$(dirname "$bin")/make_demo_pictures"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
[ -x "$tool" ] || { echo "make_demo_pictures missing"; exit 77; }

# The accepted format: "BM", the 40-byte header right after the file header,
# 24 bits, no compression, bottom-up rows, the image size filled in.
check_bmp() {
  local f=$1 b
  b=($(od -An -v -tu1 -N54 "$f"))
  [ ${#b[@]} -eq 54 ] || fail "$f: file too short"
  le() { local i; REPLY=0; for ((i = $1 + $2 - 1; i >= $1; i--)); do REPLY=$(( REPLY * 256 + b[i] )); done; }
  [ "${b[0]} ${b[1]}" = "66 77" ] || fail "$f: no BM signature"
  local info w h bpp comp size stride
  le 14 4; info=$REPLY; le 18 4; w=$REPLY; le 22 4; h=$REPLY
  le 28 2; bpp=$REPLY; le 30 4; comp=$REPLY; le 34 4; size=$REPLY
  [ "$info" -eq 40 ] || fail "$f: info header of $info bytes"
  # Heights of 2^31 and more are negative: top-down rows.
  [ "$w" -gt 0 ] && [ "$h" -gt 0 ] && [ "$h" -lt 2147483648 ] || fail "$f: size $w x $h (bottom-up rows expected)"
  [ "$bpp" -eq 24 ] && [ "$comp" -eq 0 ] || fail "$f: $bpp bits, compression $comp"
  stride=$(( (w * 3 + 3) / 4 * 4 ))
  [ "$size" -eq $(( stride * h )) ] || fail "$f: image size $size instead of $(( stride * h ))"
  [ "$(stat -c %s "$f")" -eq $(( 54 + size )) ] || fail "$f: file length $(stat -c %s "$f")"
}

# Fontconfig keeps its font cache until the process ends; that is not a leak
# of the tool's own.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$tool" "$work/pics" ||
  fail "make_demo_pictures failed"
made=$(cd "$work/pics" && find . -name '*.bmp' | sort)
[ -n "$made" ] || fail "no picture written"
for f in $made; do check_bmp "$work/pics/$f"; done
committed=$(cd "$src/demo" && find . -name '*.bmp' | sort)
[ "$made" = "$committed" ] || fail "the pictures in demo/ are not the tool's:
$(diff <(echo "$made") <(echo "$committed"))"
for f in $committed; do check_bmp "$src/demo/$f"; done

# Two starts: the first creates the combination file, the second finds it.
cp -r "$src/demo" "$work/demo"
rm -f "$work/demo/registre.dat" "$work/demo/"*.ORG "$work/demo/O_MOVES.H"
printf 'wait 100\nsnapshot 0 %s/panel.png\n' "$work" > "$work/script.txt"
for run in 1 2; do
  "$bin" -C "$work/demo" --headless --script "$work/script.txt" 2>"$work/err$run"; rc=$?
  [ $rc -eq 33 ] || fail "start $run: exit code $rc instead of 801 (33): $(cat "$work/err$run")"
done
if grep MESSAGEBOX "$work/err1" | grep -v 'WARNING COMBINAISON' | grep -q .; then
  fail "error box at the first start: $(cat "$work/err1")"
fi
grep -q MESSAGEBOX "$work/err2" && fail "box at the second start: $(cat "$work/err2")"
[ -s "$work/panel.png" ] || fail "no snapshot"

h="$work/demo/O_MOVES.H"
[ -f "$h" ] || fail "O_MOVES.H missing (OUTPUTDB25 asks for the controller source)"
for line in '#define NBCLAV 4' '#define NBSOM 25' '#define NBSTOPS 32' '#define NBMIXT 2' \
            '};//adr 753' '	L_Out_Org2x64(0x47,&m_som[9],1);'; do
  grep -qxF "$line" "$h" || fail "O_MOVES.H lacks the line: $line"
done
[ "$(grep -c 'O_Move_N1_N2(&clav64acc' "$h")" -eq 7 ] || fail "O_MOVES.H: 7 couplers expected"
[ "$(grep -c 'L_Out_Org' "$h")" -eq 24 ] || fail "O_MOVES.H: 24 card calls expected"
[ "$(wc -l < "$work/demo/registre.dat")" -eq 2 ] || fail "registre.dat: one line per load"
echo "demo: pictures and load passed"
