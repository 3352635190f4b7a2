// Numbered windows, their procedures, the message pump, delays and the typed
// keys. Window procedures never draw: they record presses, keys and wheel
// turns, keep each window's drawing context, and leave redraw requests for
// the main loop.
#include <cstdint>

#include "gfx/Display.h"
#include "gfx/MessageBox.h"
#include "platform/ExitCodes.h"
#include "platform/Process.h"

using platform::Event;
using platform::EventType;
using platform::ShowMode;

namespace {

constexpr WindowId kWheelWindowGroup[] = {kMainWindow, kVirtualKeyboardWindow};
// A wait with no sounding to run looks again at least this often.
constexpr uint64_t kIdleWaitMs = 100;

bool recordsLeftPresses(WindowId n) {
  return n == kMainWindow || n == kVirtualKeyboardWindow || n == kKeypadWindow ||
         n == kNameKeyboardWindow || n == kMonitorWindow || n == kPlayerWindow || n == kDeviceListWindow;
}

void recordPosition(Display& d, const Event& e) {
  d.pointerX = d.toLogicalX(e.x);
  d.pointerY = d.toLogicalY(e.y);
}

// Beyond the ring's room (no finger is that quick) the oldest press goes.
void holdPress(Display& d, WindowId window, const Event& e) {
  if (d.heldCount == Display::kHeldPresses) {
    d.heldFirst = (d.heldFirst + 1) % Display::kHeldPresses;
    --d.heldCount;
  }
  Display::HeldPress& p = d.heldPresses[(d.heldFirst + d.heldCount) % Display::kHeldPresses];
  p = Display::HeldPress{window, d.toLogicalX(e.x), d.toLogicalY(e.y)};
  ++d.heldCount;
}

// Back to the stop panel after a secondary window was closed.
void backToPanel(Display& d) {
  d.redrawRequest = kRedrawFull;
  d.showWindow(kMainWindow, ShowMode::Maximised);
}

void onPaint(Display& d, WindowId n) {
  if (!d.dc[n]) d.dc[n] = &d.ws->canvas[n];
  switch (n) {
    case kMainWindow:
      d.panelRedraw = kRedrawFull;
      break;
    case kVirtualKeyboardWindow:
      d.showWindow(kVirtualKeyboardWindow, ShowMode::Normal);
      d.redrawRequest = kRedrawScreen;
      break;
    case kKeypadWindow: case kNameKeyboardWindow: case kMonitorWindow: case kRanksWindow:
    case kPlayerWindow:
      d.showWindow(n, ShowMode::Normal);
      d.redrawRequest = kRedrawScreen;
      break;
    case kDeviceListWindow:
      d.showWindow(kDeviceListWindow, ShowMode::Normal);
      break;
    default:
      break;
  }
}

void onClose(Display& d, WindowId n) {
  if (n == kMainWindow) {
    // The organist closed the console: keep the combinations, then end.
    if (gWindowHooks.mainWindowClosed) gWindowHooks.mainWindowClosed(gWindowHooks.context);
    platform::endProcess(kExitMainWindowClosed);
  }
  d.showWindow(n, ShowMode::Hidden);
  switch (n) {
    case kVirtualKeyboardWindow:
      d.panelRedraw = kRedrawScreen;
      break;
    case kKeypadWindow: case kNameKeyboardWindow: case kMonitorWindow: case kRanksWindow:
      backToPanel(d);
      break;
    case kPlayerWindow:
      backToPanel(d);
      break;
    case kDeviceListWindow:
      backToPanel(d);
      d.eventWindow = kMainWindow;
      break;
    default:
      break;
  }
  if (gWindowHooks.windowClosed) gWindowHooks.windowClosed(gWindowHooks.context, n);
}

void onMove(Display& d, WindowId n, const Event& e) {
  switch (n) {
    case kKeypadWindow: case kNameKeyboardWindow:
      if (d.leftDown == 1) {
        recordPosition(d, e);
        d.redrawRequest = kRedrawScreen;
        d.showWindow(n, ShowMode::Normal);
      }
      break;
    default:
      break;
  }
  if (gWindowHooks.pointerMoved) gWindowHooks.pointerMoved(gWindowHooks.context, n);
}

}  // namespace

void Display::showWindow(WindowId n, ShowMode mode) {
  if (n < 0 || n >= kWindowCount || !window[n]) return;
  if (mode != ShowMode::Hidden && ws->visible[n]) return;
  ws->show(n, mode);
}

void Display::openWindow(WindowId n, std::string_view title, int x, int y, int width, int height,
                         int colour) {
  if (n < 1 || n >= kWindowCount) return;
  // Placed and sized as its content is drawn, on whichever screen x names:
  // a window looks the same on one screen and on two.
  const int px = toPixelX(x);
  const int py = toPixelY(y);
  const int pw = toPixelX(width);
  const int ph = toPixelY(height);
  if (!window[n]) {
    if (classRegistered[n]) return;  // an earlier creation failed
    classRegistered[n] = true;
    if (!ws->createWindow(n, title, px, py, pw, ph, kColourTable[colour & 15])) return;
    window[n] = true;
  } else {
    // Opened again, perhaps from another screen or for other content.
    ws->place(n, px, py, pw, ph);
  }
  ws->show(n, ShowMode::Normal);
  // The update paints at once, so the window has its context on return.
  dispatch(Event{EventType::Paint, n, 0, 0, 0});
}

void Display::dispatch(const Event& e) {
  if (e.window < 0 || e.window >= kWindowCount) return;
  // The window system numbers windows as the console does.
  const WindowId n = static_cast<WindowId>(e.window);
  eventWindow = n;
  switch (e.type) {
    case EventType::KeyDown:
      lastKeyDown = e.value;
      if (e.value != kKeySpace) keyBuffer.put(static_cast<uint8_t>(e.value));
      break;
    case EventType::Char:
      keyBuffer.put(static_cast<uint8_t>(e.value));
      break;
    case EventType::Paint:
      onPaint(*this, n);
      break;
    case EventType::LeftDown:
    case EventType::LeftUp:
      if (recordsLeftPresses(n)) {
        bool down = e.type == EventType::LeftDown;
        // During a flash a press waits its turn: the handler still running
        // keeps the position it is using.
        if (flashDepth > 0) {
          if (down) holdPress(*this, n, e);
          else leftDown = 0;
          break;
        }
        leftDown = down ? 1 : 0;
        // Behind presses already held, a new one queues and the oldest comes
        // forward, so presses keep their order.
        if (heldCount > 0) {
          if (down) {
            holdPress(*this, n, e);
            takeHeldPress();
          }
          break;
        }
        if (down) leftPress = 1;
        recordPosition(*this, e);
      }
      break;
    case EventType::RightDown:
    case EventType::RightUp:
      if (n == kMainWindow) {
        bool down = e.type == EventType::RightDown;
        rightDown = down ? 1 : 0;
        if (down) rightPress = 1;
        recordPosition(*this, e);
      }
      break;
    case EventType::Wheel:
      if (n == kWheelWindowGroup[0] || n == kWheelWindowGroup[1]) {
        wheelDelta = static_cast<int16_t>(e.value);
        recordPosition(*this, e);
        if (gWindowHooks.wheelTurned) gWindowHooks.wheelTurned(gWindowHooks.context);
      }
      break;
    case EventType::Move:
      onMove(*this, n, e);
      break;
    case EventType::Resize:
      // The main window shows the whole surface scaled, so a resize keeps
      // the screen geometry and only asks for a full redraw.
      if (n == kMainWindow) panelRedraw = kRedrawFull;
      if (n == kKeypadWindow || n == kNameKeyboardWindow) redrawRequest = kRedrawFull;
      break;
    case EventType::Close:
      onClose(*this, n);
      break;
    case EventType::Timer:
      if (n == kMainWindow || n == kPlayerWindow || n == kDeviceListWindow) {
        ws->stopTimer();
        timerExpired = 1;
      }
      break;
    case EventType::None:
      break;
  }
}

bool Display::waitEvent(Event& e) {
  present();
  for (;;) {
    if (gWaitHooks.sound) gWaitHooks.sound(gWaitHooks.context);
    if (ws->poll(e, false)) return true;
    const uint64_t now = ws->nowMs();
    // Without a sounding to run, a wait needs no deadline of its own.
    const uint64_t deadline =
        gWaitHooks.deadlineMs ? gWaitHooks.deadlineMs(gWaitHooks.context, now) : now + kIdleWaitMs;
    if (!ws->waitStep(deadline)) return false;
  }
}

bool Display::pumpMessage(bool blocking) {
  Event e;
  if (blocking) {
    if (!waitEvent(e)) return false;
  } else if (!ws->poll(e, false)) {
    return false;
  }
  dispatch(e);
  return true;
}

void Display::delay(int ms) {
  timerExpired = 0;
  ws->startTimer(ms);
  while (timerExpired == 0) pumpMessage(true);
}

bool Display::delayUntilPress(int ms) {
  timerExpired = 0;
  ws->startTimer(ms);
  while (timerExpired == 0 && leftPress != 1) pumpMessage(true);
  if (timerExpired == 0) {
    ws->stopTimer();
    return true;
  }
  return leftPress == 1;
}

void Display::flash(int ms) {
  ++flashDepth;
  delay(ms);
  --flashDepth;
}

void Display::takeHeldPress() {
  if (leftPress == 1 || heldCount == 0) return;
  const HeldPress& p = heldPresses[heldFirst];
  heldFirst = (heldFirst + 1) % kHeldPresses;
  --heldCount;
  eventWindow = p.window;
  pointerX = p.x;
  pointerY = p.y;
  leftPress = 1;
}

int Display::readKey() {
  while (keyBuffer.isEmpty()) pumpMessage(true);
  return static_cast<int8_t>(keyBuffer.get());
}

int Display::keyAvailable() {
  while (pumpMessage(false)) {
  }
  return keyBuffer.isEmpty() ? 0 : 1;
}

void Display::refresh() {
  if (redrawRequest.load(std::memory_order_relaxed) & kRedrawClearFirst) clearMain();
  if (gScreenRedraw) gScreenRedraw();
}

void Display::present() { ws->present(); }
