#!/usr/bin/env bash
# Soak run: the demo console under AddressSanitizer for MINUTES of wall time
# (default 10) of scripted play on the virtual clock, hours of organ time:
# MIDI notes on the four keyboards, stops, pistons, INCR and DECR, the wheel,
# ENREG, saves, combination files and the organ itself loaded again from the
# menu. The resident memory is sampled every 5 s; the run reports the peak
# (VmHWM) and the current size (VmRSS) at 1 minute and at the end, and fails
# when the memory still grows after the warm-up, when the console does not end
# normally or when LeakSanitizer reports a leak at exit.
#   bash bench/soak.sh [MINUTES]
# ORGUE_BIN=path runs that binary instead of building the asan one.
set -u
src=$(cd "$(dirname "$0")/.." && pwd)
minutes=${1:-10}
cd "$src"
bin=${ORGUE_BIN:-}
if [ -z "$bin" ]; then
  cmake --preset asan >/dev/null
  nice -n 10 cmake --build --preset asan --target orgue >/dev/null || exit 2
  bin=$src/build/asan/orgue
fi
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS="detect_leaks=1"
export LSAN_OPTIONS="suppressions=$src/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

cp -r "$src/demo" "$work/demo"
rm -f "$work/demo/"*.ORG "$work/demo/registre.dat" "$work/demo/O_MOVES.H"
org=$work/demo

# Demo layout (logical units): stops 48 x 46, gaps 16 and 22, four a row,
# from (330, 75), (690, 75), (980, 75), (40, 75); pistons every 43 units
# from (40, 262); ENREG (40, 310), DECR (440, 310), INCR (500, 310); the menu
# opens at (60, 10), its lines 20 units high.
stops=("354 98" "418 98" "482 98" "546 98" "354 166" "418 166" "714 98" "778 98" "842 98"
       "1004 98" "1068 98" "64 98" "128 98")
round() {  # round number
  local r=$1 k n c
  for k in 0 1 2 3 4 5 6 7; do
    c=$((RANDOM % 4)); n=$((36 + RANDOM % 61))
    printf 'midi 9%X %02X 40\nwait %d\n' "$c" "$n" $((20 + RANDOM % 200))
    printf 'midi 8%X %02X 00\n' "$c" "$n"
  done
  printf 'touch %s\ntouch %s\n' "${stops[RANDOM % ${#stops[@]}]}" "${stops[RANDOM % ${#stops[@]}]}"
  printf 'touch %d 276\nwait 150\n' $((59 + 43 * (RANDOM % 10)))
  printf 'touch 65 321\nwait 250\n'
  if [ $((RANDOM % 2)) -eq 0 ]; then printf 'touch 520 321\nwait 150\n'; else printf 'touch 460 321\nwait 150\n'; fi
  printf 'wheel %d\n' $(( (RANDOM % 2) * 240 - 120 ))
  [ $((r % 5)) -eq 4 ] && printf 'touch 60 10\ntouch 60 70\n'
  [ $((r % 10)) -eq 9 ] && printf 'touch 60 10\ntouch 60 50\nchoose %s/Options.ORG\nwait 100\n' "$org"
  [ $((r % 20)) -eq 19 ] && printf 'touch 60 10\ntouch 60 30\nchoose %s/Options.wri\nwait 300\n' "$org"
  printf 'wait 2000\n'
}
script() {  # rounds
  printf 'midi-in-devices Teensy MIDI\nmidi-out-devices Sampler MIDI\nwait 300\n'
  local r
  for r in $(seq 0 $(($1 - 1))); do round "$r"; done
}

# How many rounds fill the time: a start alone, then a short run.
timed() {  # script; prints seconds
  local start rc
  start=$(date +%s.%N)
  "$bin" -C "$org" --headless --script "$1" 2>"$work/calibrate.err"; rc=$?
  [ $rc -eq 33 ] || { echo "calibration: exit code $rc" >&2; tail -20 "$work/calibrate.err" >&2; exit 1; }
  echo "$(date +%s.%N) - $start" | bc -l
}
script 0 > "$work/start.txt"
script 60 > "$work/calibrate.txt"
base=$(timed "$work/start.txt") || exit 1
run=$(timed "$work/calibrate.txt") || exit 1
per=$(echo "($run - $base) / 60" | bc -l)
# The first rounds run a little faster than the later ones: some to spare.
rounds=$(echo "$minutes * 60 * 1.3 / $per" | bc)
script "$rounds" > "$work/soak.txt"
echo "soak: $rounds rounds ($(printf '%.2f' "$per") s each), $(wc -l < "$work/soak.txt") commands"

"$bin" -C "$org" --headless --script "$work/soak.txt" 2>"$work/soak.err" &
pid=$!
t0=$(date +%s)
: > "$work/rss"
while kill -0 "$pid" 2>/dev/null; do
  sleep 5
  s=$(awk '/^VmHWM|^VmRSS/ {printf "%s ", $2}' "/proc/$pid/status" 2>/dev/null) || break
  [ -n "$s" ] && echo "$(( $(date +%s) - t0 )) $s" >> "$work/rss"
done
wait "$pid"; rc=$?
elapsed=$(( $(date +%s) - t0 ))
organ_ms=$(awk '/^wait/ {s += $2} END {print s}' "$work/soak.txt")
# Columns: seconds, VmHWM kB, VmRSS kB.
at1=$(awk '$1 >= 60 {print; exit}' "$work/rss")
last=$(tail -1 "$work/rss")
echo "duration ${elapsed} s, organ time $((organ_ms / 3600000)) h $(((organ_ms / 60000) % 60)) min, exit code $rc"
echo "at 1 min: peak $(echo "$at1" | awk '{print $2}') kB, resident $(echo "$at1" | awk '{print $3}') kB"
echo "at the end: peak $(echo "$last" | awk '{print $2}') kB, resident $(echo "$last" | awk '{print $3}') kB"
awk '{printf "%s:%d ", $1, $3 / 1024} END {print "(s:MB resident)"}' "$work/rss"
status=0
[ $rc -eq 33 ] || { echo "FAIL: exit code $rc"; tail -30 "$work/soak.err"; status=1; }
grep -q 'LeakSanitizer\|AddressSanitizer\|runtime error' "$work/soak.err" && {
  echo "FAIL: sanitizer report"; grep -A20 'Sanitizer\|runtime error' "$work/soak.err" | head -40; status=1; }
# After the warm-up the resident size must stay flat: the second half of the
# run may not exceed the highest sample of the first half by more than 5 %.
awk -v half=$((elapsed / 2)) '
  $1 <= half { if ($3 > first) first = $3 }
  $1 > half  { if ($3 > second) second = $3 }
  END { if (second > first * 1.05) { printf "FAIL: memory rising (%d -> %d kB)\n", first, second; exit 1 } }' \
  "$work/rss" || status=1
exit $status
