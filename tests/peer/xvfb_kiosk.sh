#!/usr/bin/env bash
# The console on a real X display in kiosk mode: its main window covers the
# screens the options file names, at their native pixels, from the top-left
# corner, without decorations and above other windows; the stop panel is
# drawn across every screen; the pointer is hidden only when asked. Checked
# with one screen's and with two screens' worth of pixels, on a snapshot of
# the root window. There is no window manager: the test checks the hints one
# obeys (undecorated, above), after making their names known as one would.
set -u
bin=$1; src=$2
command -v xwd >/dev/null && command -v xwininfo >/dev/null && command -v xprop >/dev/null ||
  { echo "xwd, xwininfo or xprop missing: test skipped"; exit 77; }
. "$src/tests/peer/xvfb_common.bash"

# Lit pixels of the root window's snapshot in each of N equal columns.
lit_columns() {
  xwd -root -silent -out "$work/root.xwd" || return 1
  python3 - "$work/root.xwd" "$1" <<'PY'
import struct, sys
d = open(sys.argv[1], 'rb').read()
hs = struct.unpack('>I', d[0:4])[0]
w, h = struct.unpack('>II', d[16:24])
bpl = struct.unpack('>I', d[48:52])[0]
ncol = struct.unpack('>I', d[76:80])[0]
px = d[hs + ncol * 12:]
n = int(sys.argv[2])
counts = [0] * n
for y in range(0, h, 2):
    row = px[y * bpl:(y + 1) * bpl]
    for x in range(0, w, 2):
        if row[x * 4:x * 4 + 3] != b'\0\0\0':
            counts[x * n // w] += 1
print(w, h, *counts)
PY
}

# Hidden pointer: the cursor the server shows over the window has no opaque pixel.
opaque_cursor_pixels() {
  python3 - <<'PY'
import ctypes
x = ctypes.CDLL("libX11.so.6"); xf = ctypes.CDLL("libXfixes.so.3")
x.XOpenDisplay.restype = ctypes.c_void_p
class Img(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong))]
xf.XFixesGetCursorImage.restype = ctypes.POINTER(Img)
xf.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
im = xf.XFixesGetCursorImage(x.XOpenDisplay(None)).contents
print(sum(1 for i in range(im.width * im.height) if im.pixels[i] >> 24 & 0xFF))
PY
}

stop_case() {
  kill -TERM $pid; wait $pid 2>/dev/null; pid=""
  kill $xpid; wait $xpid 2>/dev/null; xpid=""
}

# Screens, pixels, extra option, whether the pointer shows.
n=0
while read -r screens width height extra pointer; do
  n=$((n + 1))
  sed -i "s/^ECRANS .*\r$/ECRANS $screens $width $height\r/" "$work/demo/Options.wri"
  grep -aq "^ECRANS $screens $width $height" "$work/demo/Options.wri" || fail "ECRANS not changed"
  xvfb_start $((60 + n * 3)) "${width}x${height}"
  xprop -root -f _MOTIF_WM_HINTS 32c -set _MOTIF_WM_HINTS 0
  [ "$extra" = - ] && extra=""
  console_start --kiosk $extra
  geo=$(xwininfo -id "$win")
  for want in "Absolute upper-left X:  0" "Absolute upper-left Y:  0" "Width: $width" "Height: $height"; do
    grep -q "$want\$" <<<"$geo" || fail "$screens screen(s): window misplaced ($want expected):
$geo"
  done
  # Motif hints: flags 2 (decorations given), decorations 0.
  xprop -id "$win" _MOTIF_WM_HINTS | grep -q '= 0x2, 0x0, 0x0' ||
    fail "$screens screen(s): window decorated: $(xprop -id "$win" _MOTIF_WM_HINTS)"
  xprop -id "$win" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE ||
    fail "$screens screen(s): window not on top: $(xprop -id "$win" _NET_WM_STATE)"
  # The panel on every screen: each screen's part of the root is drawn.
  read -r rw rh cols < <(lit_columns "$screens") || fail "capture failed"
  [ "$rw" = "$width" ] && [ "$rh" = "$height" ] || fail "root screen $rw x $rh"
  for c in $cols; do
    [ "$c" -gt 2000 ] || fail "$screens screen(s): a screen almost empty ($cols pixels lit per screen)"
  done
  xdotool mousemove 300 300; sleep 0.3
  shown=$(opaque_cursor_pixels)
  if [ "$pointer" = shown ]; then
    [ "$shown" -gt 0 ] || fail "$screens screen(s): pointer hidden without --hide-pointer"
  else
    [ "$shown" -eq 0 ] || fail "$screens screen(s): pointer visible despite --hide-pointer"
  fi
  stop_case
done <<'CASES'
1 1280 740 - shown
2 2560 740 --hide-pointer hidden
CASES
echo "xvfb_kiosk: full screen on one and two screens, pointer hidden on request"
