#!/usr/bin/env bash
# A note played while the console flashes a button reaches the pipes: the
# demo organ in a real SDL2 window under Xvfb, its MIDI input device
# ("Teensy MIDI", a peer client of that name) on a real JACK server, the
# relay cards on the simulated port. Montre 8 drawn by a real click, then a
# real click on ENREG: its picture lights for 200 ms while the main thread
# waits. Once the lit picture is on the screen the peer plays note 36 on
# channel 0 and lets it go 30 ms later, each message followed by a program
# change that the console sends back once its input has handled them; the
# try counts only if the picture is still lit when the second one is back,
# so that both messages were taken in during the flash. Some card byte must
# then have left FF (Montre 8's pipe: no other stop is drawn, no other key
# played) and every card byte must end at FF.
# A try whose note missed the flash (a loaded machine) is played again on a
# fresh console, at most three times: a note sounded after the flash would
# prove nothing, and the port log of that try holds it.
# KEEP=DIR keeps the logs in DIR for a look afterwards.
set -u
bin=$1; src=$2
peer="$(dirname "$bin")/midi_peer"
command -v jackd >/dev/null || { echo "jackd missing: test skipped"; exit 77; }
command -v python3 >/dev/null || { echo "python3 missing: test skipped"; exit 77; }
[ -x "$peer" ] || { echo "midi_peer missing: test skipped"; exit 77; }
. "$src/tests/peer/xvfb_common.bash"
. "$src/tests/e2e/port_log.bash"
export TSAN_OPTIONS="${TSAN_OPTIONS:+$TSAN_OPTIONS:}suppressions=$src/tests/peer/jack.tsan.supp"
cp -r "$work/demo" "$work/demo.start"
grep -qa '^MIDI_INPUTS:Teensy MIDI.\?$' "$work/demo/Options.wri" || fail "the demo organ no longer reads Teensy MIDI"
grep -q '^ECRANS 2 ' "$work/demo/Options.wri" || fail "the demo organ no longer has two screens"

# A JACK server of this test's own name (see jack_midi.sh).
export JACK_DEFAULT_SERVER="orgue_xvfb_note"
jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
jack=$!
peer_pid=""
watch_pid=""
end_helpers() {
  exec 5>&- 6<&- 7>&- 8<&- 2>/dev/null
  # Both end at the end of their input; the peer then leaves JACK cleanly.
  local p
  for p in $peer_pid $watch_pid; do
    for _ in $(seq 40); do kill -0 "$p" 2>/dev/null || break; sleep 0.05; done
    kill "$p" 2>/dev/null
    wait "$p" 2>/dev/null
  done
  peer_pid=""; watch_pid=""
}
keep() { [ -n "${KEEP:-}" ] && mkdir -p "$KEEP" && cp "$work"/*.log "$work"/*.err "$work"/err* "$work"/cards "$work"/peer.rec "$KEEP"/ 2>/dev/null; }
trap 'keep; end_helpers; kill $jack 2>/dev/null; cleanup' EXIT
up=""
for _ in $(seq 100); do "$peer" --name probe >/dev/null 2>&1 && { up=1; break; }; sleep 0.1; done
[ -n "$up" ] || fail "the JACK server does not start: $(cat "$work/jackd.log")"
xvfb_start 211

# The lit or dark state of a small patch of the window, read straight from
# the X server (a few hundred bytes, well under a millisecond a look).
# Commands on standard input, answered "lit TIME" or "dark TIME" (TIME in
# microseconds of the wall clock, when the state was seen): "ref" keeps the
# dark picture; "lit MS" waits up to MS ms until the picture differs from
# it; "dark MS" waits until it is dark again; "now" looks once.
cat > "$work/watch.py" <<'PY'
import ctypes, ctypes.util, sys, time
x11 = ctypes.CDLL(ctypes.util.find_library('X11'))
class XImage(ctypes.Structure):
    _fields_ = [(n, ctypes.c_int) for n in ('width', 'height', 'xoffset', 'format')] + \
               [('data', ctypes.c_void_p)] + \
               [(n, ctypes.c_int) for n in ('byte_order', 'bitmap_unit', 'bitmap_bit_order',
                                           'bitmap_pad', 'depth', 'bytes_per_line')]
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XGetImage.restype = ctypes.POINTER(XImage)
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                          ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
dpy = x11.XOpenDisplay(None)
win, x, y, w, h = (int(v) for v in sys.argv[1:6])
def look():
    img = x11.XGetImage(dpy, win, x, y, w, h, 0xFFFFFFFF, 2)  # ZPixmap
    data = ctypes.string_at(img.contents.data, img.contents.bytes_per_line * h)
    x11.XDestroyImage(img)
    return data
ref = None
def wait(lit, ms):
    end = time.monotonic() + ms / 1000
    while (look() != ref) != lit:
        if time.monotonic() > end:
            return False
        time.sleep(0.0005)
    return True
for line in sys.stdin:
    cmd = line.split()
    if cmd[0] == 'ref':
        ref = look()
    elif cmd[0] in ('lit', 'dark'):
        wait(cmd[0] == 'lit', int(cmd[1]))
    print('lit' if look() != ref else 'dark', time.time_ns() // 1000, flush=True)
PY
mkfifo "$work/peer.in" "$work/peer.out" "$work/watch.in" "$work/watch.out"
# One line to the peer (fds 5, 6) or the watcher (fds 7, 8); its answer in $answer.
to_peer() { echo "$*" >&5; read -r -t 30 answer <&6 || answer="no answer"; }
to_watch() { echo "$*" >&7; read -r -t 30 answer <&8 || answer="no answer"; }
# A logical point in window pixels: two screens of 640 x 480 across the window.
px() { echo $(($1 * WIDTH / 1280)); }
py() { echo $(($1 * HEIGHT / 480)); }
# Milliseconds from $click (microseconds of the wall clock) to TIME, or to now.
ms_after_click() { local now=$EPOCHREALTIME; echo $(( (${1:-${now/./}} - click) / 1000 )); }

# One try on a fresh console: 0 the note sounded, 1 it did not, 2 it missed the flash.
try_note() {
  rm -rf "$work/demo" "$work/port.log"; cp -r "$work/demo.start" "$work/demo"
  rm -f "$work/peer.ready"
  # The peer's ports exist before the console starts, so that the console
  # finds "Teensy MIDI" at its first look.
  "$peer" --name "Teensy MIDI" --ready "$work/peer.ready" --record "$work/peer.rec" --timeout 120 commands \
    <"$work/peer.in" >"$work/peer.out" 2>"$work/peer.err" &
  peer_pid=$!
  exec 5>"$work/peer.in" 6<"$work/peer.out"
  for _ in $(seq 200); do [ -e "$work/peer.ready" ] && break; sleep 0.05; done
  [ -e "$work/peer.ready" ] || fail "the peer did not register with JACK: $(cat "$work/peer.err")"
  console_start --midi jack --port sim --port-log "$work/port.log"
  # The console's input handler answers: a program change comes back.
  to_peer connected roundtrip C2 01
  [ "$answer" = done ] || fail "the console did not open Teensy MIDI ($answer): $(tail -5 "$work/err")"

  eval "$(xdotool getwindowgeometry --shell "$win")"
  xdotool mousemove --window "$win" $(px 354) $(py 98) click 1  # Montre 8
  sleep 1
  python3 "$work/watch.py" "$win" $(px 50) $(py 316) $(( $(px 80) - $(px 50) )) $(( $(py 326) - $(py 316) )) \
    <"$work/watch.in" >"$work/watch.out" 2>"$work/watch.err" &
  watch_pid=$!
  exec 7>"$work/watch.in" 8<"$work/watch.out"
  to_watch ref
  [ "${answer% *}" = dark ] || fail "the window cannot be read: $(cat "$work/watch.err")"

  # How long the idle console takes to answer, for comparison.
  local lit="" on="" off="" still="" dark="" idle xdo t=$EPOCHREALTIME
  to_peer roundtrip C2 02
  [ "$answer" = done ] || fail "the console stopped answering the peer ($answer)"
  idle=$(( (${EPOCHREALTIME/./} - ${t/./}) / 1000 ))
  # The watcher looks from before the click on, and the note goes as soon
  # as the lit picture is seen, while xdotool may still be on its way out.
  echo "lit 3000" >&7
  click=$EPOCHREALTIME; click=${click/./}
  xdotool mousemove --window "$win" $(px 65) $(py 321) click 1 &  # ENREG
  xdo=$!
  read -r -t 30 answer <&8 || answer="no answer"
  if [ "${answer% *}" = lit ]; then
    lit=$(ms_after_click "${answer#* }")
    # A program change sent after each message comes back once the
    # console's input has handled that message: the note-on after the flash
    # began, the note-off (if the picture is still lit then) before it ended.
    to_peer send 90 24 64 roundtrip C2 05; on=$(ms_after_click)
    [ "$answer" = done ] || fail "no answer to the note-on ($answer)"
    to_peer sleep 30 send 80 24 00 roundtrip C2 06; off=$(ms_after_click)
    [ "$answer" = done ] || fail "no answer to the note-off ($answer)"
    to_watch now; still=${answer% *}
    to_watch dark 2000; dark=$(ms_after_click "${answer#* }")
    timing="flash seen $lit ms after the click; the console had the note-on by $on ms, the note-off by $off ms;"
    timing+=" flash $still then, seen dark again at $dark ms (idle, the console answers in $idle ms)"
    echo "try $1: $timing"
  else
    timing="ENREG's flash not seen within 3 s of the click"
    echo "try $1: $timing"
  fi
  wait $xdo
  sleep 1
  kill -TERM "$pid"
  local rc=0
  wait "$pid" || rc=$?
  pid=""
  end_helpers
  [ $rc -eq 33 ] || fail "SIGTERM: exit code $rc instead of 801 (33)"
  [ "$still" = lit ] || return 2
  card_writes "$work/port.log" > "$work/cards"
  ! grep -q INCOMPLETE "$work/cards" || fail "incomplete write cycle in the port log"
  awk '{ last[$1] = $2 } END { for (k in last) if (last[k] != "FF") { print k; exit 1 } }' "$work/cards" \
    >/dev/null || fail "a pipe was left sounding"
  grep -qv ' FF$' "$work/cards" || return 1
  return 0
}

timing=""
for n in 1 2 3; do
  rc=0
  try_note $n || rc=$?
  [ $rc -eq 0 ] && { echo "xvfb_note_during_flash: the note played during ENREG's flash reached the relay cards"; exit 0; }
  [ $rc -eq 1 ] && fail "the note played during ENREG's flash never reached the relay cards ($timing)"
done
# The console never took both messages in before the flash ended: either the
# machine is far too loaded, or the flash holds its MIDI input up (a wait
# that spins without the organ's sounding was seen to starve the console's
# JACK threads until the flash ended).
fail "in three tries the console never handled the note-on and note-off both inside ENREG's flash ($timing)"
