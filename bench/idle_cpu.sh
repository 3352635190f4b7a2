#!/usr/bin/env bash
# CPU taken by the console in a real window (Xvfb), idle and under a busy
# stream of pointer events. Usage: bench/idle_cpu.sh BUILD/orgue [seconds]
# PORT=sim measures a console driving its relay cards (the simulated port):
# the loop then wakes every 10 ms to refresh them, as the bus expects.
set -u
bin=$(realpath "$1"); secs=${2:-5}
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
cp -r "$src/demo" "$work/demo"
"$bin" -C "$work/demo" --headless --script /dev/null 2>/dev/null || true
disp=:97
Xvfb $disp -screen 0 2600x800x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
pid=""
# The console first (it saves and ends), then its display server.
trap '[ -n "$pid" ] && { kill $pid; wait $pid; } 2>/dev/null; kill $xpid 2>/dev/null; rm -rf "$work"; true' EXIT
export DISPLAY=$disp
sleep 1
"$bin" -C "$work/demo" --midi sim --port "${PORT:-none}" 2>/dev/null &
pid=$!
sleep 2
ticks() { awk '{print $14 + $15}' /proc/$pid/stat; }
hz=$(getconf CLK_TCK)
t0=$(ticks); sleep "$secs"; t1=$(ticks)
echo "idle (port ${PORT:-none}): $(awk -v t=$((t1 - t0)) -v hz=$hz -v s=$secs 'BEGIN{printf "%.1f", t * 100 / hz / s}') % of one core over ${secs} s"
win=$(xdotool search --name "Console d'orgue" | head -1)
t0=$(ticks)
end=$((SECONDS + secs))
n=0
while [ $SECONDS -lt $end ]; do
  xdotool mousemove --window "$win" $((100 + n % 800)) $((300 + n % 200))
  n=$((n + 1))
done
t1=$(ticks)
echo "event stream ($n moves): $(awk -v t=$((t1 - t0)) -v hz=$hz -v s=$secs 'BEGIN{printf "%.1f", t * 100 / hz / s}') % of one core over ${secs} s"
