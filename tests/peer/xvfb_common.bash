# Sourced by the real-window tests: a copy of the demo organ, a private Xvfb
# server, the console started in it and its main window found.
#   xvfb_start FIRST_DISPLAY_NUMBER [WIDTHxHEIGHT]   then   console_start [OPTION...]   ->   $win, $pid
#   window_named PATTERN [TENTHS]: a window of the console, found by its name
# Needs $bin and $src; gives $work, fail() and the cleanup on exit.
for tool in Xvfb xdotool; do
  command -v $tool >/dev/null || { echo "$tool missing: test skipped"; exit 77; }
done
work=$(mktemp -d)
cp -r "$src/demo" "$work/demo"
# A first headless run creates the combination file, so that no warning box
# waits for a click in the real window; its date is then put in the past.
"$bin" -C "$work/demo" --headless --script /dev/null 2>/dev/null
touch -d '2000-01-01' "$work/demo"/*.ORG
xpid=""
pid=""
cleanup() {
  [ -n "$pid" ] && kill -9 $pid 2>/dev/null
  [ -n "$xpid" ] && kill $xpid 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -f "$work/err" ] && tail -5 "$work/err"; exit 1; }

xvfb_start() {
  local disp="" n
  for n in $(seq "$1" $(($1 + 29))); do
    if [ ! -e /tmp/.X11-unix/X$n ] && [ ! -e /tmp/.X$n-lock ]; then disp=:$n; break; fi
  done
  Xvfb $disp -screen 0 ${2:-2600x800}x24 -noreset -nolisten tcp >/dev/null 2>&1 &
  xpid=$!
  export DISPLAY=$disp
  for n in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && return 0; sleep 0.1; done
  fail "Xvfb did not start"
}

# The id of the first visible window whose name matches PATTERN, waiting up
# to TENTHS tenths of a second (default 100); empty when none came.
window_named() {  # window_named PATTERN [TENTHS]
  local i found=""
  for i in $(seq "${2:-100}"); do
    found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
    [ -n "$found" ] && break
    sleep 0.1
  done
  echo "$found"
}

console_start() {
  "$bin" -C "$work/demo" --midi sim --port none "$@" 2>"$work/err" &
  pid=$!
  win=$(window_named "Console d'orgue")
  [ -n "$win" ] || fail "the main window did not appear"
  sleep 1
}
