#!/usr/bin/env bash
# An organist's account without the right to the parallel port: when the
# /dev/parportN at the organ's PORT_BASE exists but refuses to open, the
# console says at start, in a box, which group gives the right, then plays on
# without relay output. A port it may open but that is no real port, and a
# machine with no port at that address, start silently as before.
#
# The port is looked for under a scratch tree (ORGUE_PORT_ROOT: its
# proc/sys/dev/parport and dev folders stand for the system's). Root opens a
# file of mode 000 anyway, so the console runs under the unprivileged
# account nobody (setpriv), as the organist's would.
set -u
bin=$1; src=$2
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
nobody=65534
if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null || { echo "setpriv missing: test skipped"; exit 77; }
  as_user=(setpriv --reuid=$nobody --regid=$nobody --clear-groups --)
  # The unprivileged account must reach the console and its own copy of it.
  cp "$bin" "$work/orgue"; bin=$work/orgue
else
  as_user=()
fi
chmod 755 "$work"

# Case: base-addr of parport0 (decimal), mode of /dev/parport0, box expected.
# The demo's PORT_BASE 378 is 888.
while read -r name addr mode box; do
  root=$work/$name
  mkdir -p "$root/proc/sys/dev/parport/parport0" "$root/dev" "$root/organ"
  printf '%s\t0\n' "$addr" > "$root/proc/sys/dev/parport/parport0/base-addr"
  : > "$root/dev/parport0"; chmod "$mode" "$root/dev/parport0"
  cp -r "$src/demo/." "$root/organ"
  printf 'wait 50\n' > "$root/script.txt"
  chmod -R a+rX "$root"; chmod a+rwx "$root/organ"; chmod "$mode" "$root/dev/parport0"
  [ "$(id -u)" -eq 0 ] && chown -R $nobody "$root/organ"
  ORGUE_PORT_ROOT=$root "${as_user[@]}" "$bin" -C "$root/organ" --headless --port auto \
    --port-log "$root/organ/port.log" --script "$root/script.txt" 2>"$root/err"; rc=$?
  [ $rc -eq 33 ] || fail "$name: exit code $rc instead of 801 (33): $(tail -3 "$root/err")"
  boxes=$(grep -c 'MESSAGEBOX.*groupe lp' "$root/err")
  if [ "$box" = yes ]; then
    [ "$boxes" -eq 1 ] || fail "$name: a box naming the lp group expected: $(cat "$root/err")"
    grep 'MESSAGEBOX.*groupe lp' "$root/err" | grep -q "$root/dev/parport0" ||
      fail "$name: the box does not name the port: $(grep MESSAGEBOX "$root/err")"
    [ ! -s "$root/organ/port.log" ] || fail "$name: port accessed despite the refusal"
  else
    [ "$boxes" -eq 0 ] || fail "$name: unexpected box: $(grep MESSAGEBOX "$root/err")"
  fi
done <<'CASES'
refused   888 000 yes
notaport  888 666 no
elsewhere 632 000 no
CASES
echo "port_rights: port access refusal reported, no relays"
