#!/usr/bin/env bash
# The display server goes away under a running console (a crash, a logout):
# the console keeps the organist's combinations and ends, instead of being
# left behind spinning on a dead connection.
set -u
bin=$1; src=$2
. "$src/tests/peer/xvfb_common.bash"
xvfb_start 151
touch "$work/started"
console_start
kill $xpid
wait $xpid 2>/dev/null
xpid=""
for i in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -0 $pid 2>/dev/null && fail "the console still runs without a display server"
rc=0; wait $pid || rc=$?
pid=""
[ $rc -eq 1 ] || fail "exit code $rc instead of 1"
[ -n "$(find "$work/demo" -name '*.ORG' -newer "$work/started")" ] || fail "the combinations were not saved"
echo "xvfb_display_lost: combinations saved, ended with exit code 1"
