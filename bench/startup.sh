#!/usr/bin/env bash
# Start-up time of the installed console on its demo organ, in a real window
# (Xvfb, no window manager), started as the installed start-ups start it
# (--kiosk): from the launch to the first pixels on screen
# and to the complete stop panel. The screen is read over and over; the
# resolution is one reading, printed too.
# Usage: bash bench/startup.sh [ORGUE | PAQUET.deb] [runs]
#   ORGUE: an installed console (default /usr/bin/orgue); the demo is taken
#   from ../share/orgue/demo beside it. A .deb is unpacked to a scratch root.
set -u
target=${1:-/usr/bin/orgue}; runs=${2:-5}
command -v Xvfb >/dev/null || { echo "Xvfb missing"; exit 1; }
work=$(mktemp -d)
xpid=""
trap '[ -n "$xpid" ] && kill $xpid 2>/dev/null; rm -rf "$work"; true' EXIT
if [[ "$target" == *.deb ]]; then
  dpkg-deb -x "$target" "$work/root" || exit 1
  bin=$work/root/usr/bin/orgue
else
  bin=$(realpath "$target")
fi
demo=$(dirname "$bin")/../share/orgue/demo
[ -x "$bin" ] && [ -f "$demo/Options.wri" ] || { echo "installed console or demo not found: $bin"; exit 1; }

disp=:96
Xvfb $disp -screen 0 2560x740x24 -br -nolisten tcp >/dev/null 2>&1 &
xpid=$!
export DISPLAY=$disp
sleep 1
# Five full-width rows of the screen are read every few milliseconds straight
# from the X server (Xlib through ctypes): cheap enough not to slow the
# console down, and any change of the panel shows in them.
python3 - "$bin" "$demo" "$work" "$runs" <<'PY'
import ctypes, hashlib, shutil, statistics, subprocess, sys, time
binp, demo, work, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XGetImage.restype = ctypes.c_void_p
x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                        ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int)]
libc = ctypes.CDLL(None)
d = x.XOpenDisplay(None)
root = x.XDefaultRootWindow(d)
W, H, ZPIXMAP = 2560, 740, 2
rows = [5, 185, 370, 555, 735]
def shot():
    h = hashlib.md5()
    for y in rows:
        p = x.XGetImage(d, root, 0, y, W, 1, 0xFFFFFFFF, ZPIXMAP)
        im = XImage.from_address(p)
        h.update(ctypes.string_at(im.data, im.bytes_per_line))
        libc.free(ctypes.c_void_p(im.data)); libc.free(ctypes.c_void_p(p))
    return h.hexdigest()
black = shot()
firsts, panels, steps = [], [], []
for run in range(1, runs + 1):
    org = work + "/orgue"
    shutil.rmtree(org, ignore_errors=True); shutil.copytree(demo, org)
    # The first start writes the combination file and says so in a box that
    # waits for a click: a console already set up starts without it.
    subprocess.run([binp, "-C", org, "--headless", "--script", "/dev/null"], stderr=subprocess.DEVNULL)
    log = []
    t0 = time.monotonic()
    p = subprocess.Popen([binp, "-C", org, "--kiosk", "--midi", "sim", "--port", "none"], stderr=subprocess.DEVNULL)
    while time.monotonic() - t0 < 5:
        log.append((time.monotonic() - t0, shot()))
        time.sleep(0.002)
    final = shot()
    p.terminate(); p.wait()
    first = next((t for t, s in log if s != black), None)
    panel = next((t for t, s in log if s == final), None)
    step = 5.0 / len(log)
    if first is None or panel is None:
        print("run %d: nothing on screen within 5 s" % run); continue
    firsts.append(first); panels.append(panel); steps.append(step)
    print("run %d: first pixels %.0f ms, full panel %.0f ms (one read every %.1f ms)"
          % (run, first * 1000, panel * 1000, step * 1000))
if firsts:
    print("median over %d runs: first pixels %.0f ms, full panel %.0f ms"
          % (len(firsts), statistics.median(firsts) * 1000, statistics.median(panels) * 1000))
PY
