#!/usr/bin/env bash
# Real-time scheduling of a console on the real clock (--real-time stands in
# for a windowed run). With the right, the main loop runs SCHED_FIFO 30, the
# MIDI input thread SCHED_FIFO 40 from its first message, the memory is
# locked and the load log says nothing more. Without it (the unprivileged
# account nobody, rtprio 0), the console plays on as before and says so once
# in its load log and on standard error (which a unit's journal keeps),
# never in a box, naming what this machine lacks: the rtprio and memlock
# limits, the capability, the group. A run on the virtual clock asks nothing.
set -u
bin=$1; src=$2
work=$(mktemp -d); pid=""
trap '[ -n "$pid" ] && kill -9 $pid 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
nobody=65534
chmod 755 "$work"
cp "$bin" "$work/orgue"; bin=$work/orgue
printf 'midi-in-devices Teensy MIDI\nmidi 90 3C 40\nwait 3000\n' > "$work/script.txt"
chmod 644 "$work/script.txt"
note='temps r.el refus'
# The load log is Windows-1252: bytes, not UTF-8 characters.
export LC_ALL=C

# Policy and priority of each thread of the running console: "1 30" is
# SCHED_FIFO 30, "0 0" the normal policy.
policies() {
  local t
  for t in /proc/$1/task/*; do sed 's/.*) //' "$t/stat" 2>/dev/null | awk '{print $39, $38}'; done | sort -u
}

start() {  # folder, then the command's prefix and options
  local dir=$1; shift
  rm -rf "$dir"; cp -r "$src/demo" "$dir"; chmod -R a+rwX "$dir"
  # The load log counted below is this run's alone, whatever a demo run in
  # the source tree left there.
  rm -f "$dir/registre.dat"
  [ "$(id -u)" -eq 0 ] && chown -R $nobody "$dir"
  "$@" -C "$dir" --headless --script "$work/script.txt" 2>"$dir.err" &
  pid=$!
}

finish() {  # waits for the console; it must end as the script's end does
  local rc=0
  wait $pid || rc=$?
  pid=""
  [ $rc -eq 33 ] || fail "$1: exit code $rc instead of 801 (33): $(tail -3 "$2.err")"
}

# With the right: root with CAP_SYS_NICE here, the group orgue's limits on a
# console PC.
cap_nice=$(( 0x$(awk '/^CapEff/ {print $2}' /proc/self/status) >> 23 & 1 ))
if [ "$(id -u)" -eq 0 ] && [ $cap_nice -eq 1 ]; then
  start "$work/granted" "$bin" --real-time
  seen=""; locked=""
  for i in $(seq 100); do
    # Read while the console runs: an ended one has no memory figures left.
    seen=$(policies $pid)
    locked=$(awk '/^VmLck/ {print $2}' /proc/$pid/status)
    grep -qx '1 40' <<<"$seen" && break
    sleep 0.02
  done
  grep -qx '1 30' <<<"$seen" || fail "main loop not in SCHED_FIFO 30: $seen"
  grep -qx '1 40' <<<"$seen" || fail "MIDI thread not in SCHED_FIFO 40: $seen"
  # The sanitizers' runtimes turn mlockall into a no-op that succeeds.
  if ! ldd "$bin" | grep -qE 'lib(a|t)san'; then
    [ "${locked:-0}" -gt 0 ] || fail "memory not locked (VmLck $locked)"
  fi
<<<<<<< HEAD
  finish "avec le droit" "$work/granted"
  grep -aq -e "$note" -e 'temps r..el refus' "$work/granted/registre.dat" "$work/granted.err" && fail "refus noté alors que tout est accordé"
=======
  finish "with the right" "$work/granted"
  grep -aq "$note" "$work/granted/registre.dat" && fail "refusal noted although everything is granted"
>>>>>>> english
else
  echo "no CAP_SYS_NICE: 'with the right' case skipped"
fi

# Without the right.
if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null || { echo "setpriv missing: test skipped"; exit 77; }
  as_user=(setpriv --reuid=$nobody --regid=$nobody --clear-groups --)
else
  [ "$(ulimit -r)" = 0 ] || { echo "this account already has an rtprio: 'without the right' case skipped"; exit 77; }
  as_user=()
fi
start "$work/refused" "${as_user[@]}" "$bin" --real-time
sleep 0.5
seen=$(policies $pid)
grep -q '^1 ' <<<"$seen" && fail "real time granted without the right: $seen"
finish "without the right" "$work/refused"
[ "$(grep -ac "$note" "$work/refused/registre.dat")" -eq 1 ] ||
<<<<<<< HEAD
  fail "refus non noté une fois dans registre.dat : $(cat "$work/refused/registre.dat")"
grep -aq 'groupe orgue' "$work/refused/registre.dat" || fail "la note ne dit pas quel groupe donne le droit"
[ "$(grep -ac 'Options.wri' "$work/refused/registre.dat")" -eq 1 ] || fail "la ligne du chargement manque"
grep -q 'MESSAGEBOX.*temps' "$work/refused.err" && fail "boîte pour le temps réel : $(cat "$work/refused.err")"
# Standard error is UTF-8: the é there is two bytes.
said='temps r..el refus'
[ "$(grep -c "^orgue : $said" "$work/refused.err")" -eq 1 ] ||
  fail "refus non écrit une fois sur la sortie d'erreur : $(cat "$work/refused.err")"
for what in 'limite rtprio 0, il en faut 40' 'limite memlock [0-9]* Ko, il en faut' 'pas de capacité CAP_SYS_NICE' 'groupe orgue'; do
  grep "^orgue : $said" "$work/refused.err" | grep -q "$what" ||
    fail "le refus ne dit pas « $what » : $(grep "$said" "$work/refused.err")"
done
=======
  fail "refusal not noted once in registre.dat: $(cat "$work/refused/registre.dat")"
grep -aq 'groupe orgue' "$work/refused/registre.dat" || fail "the note does not say which group gives the right"
[ "$(grep -ac 'Options.wri' "$work/refused/registre.dat")" -eq 1 ] || fail "the load line is missing"
grep -q 'MESSAGEBOX.*temps' "$work/refused.err" && fail "box for real time: $(cat "$work/refused.err")"
>>>>>>> english

# The virtual clock: nothing asked, nothing noted.
start "$work/virtual" "${as_user[@]}" "$bin"
finish "virtual clock" "$work/virtual"
grep -aq "$note" "$work/virtual/registre.dat" && fail "real time asked for on the virtual clock"
echo "real_time: priorities granted or refusal noted once"
