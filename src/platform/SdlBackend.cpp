#include "platform/SdlBackend.h"

#include <SDL.h>
#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <chrono>
#include <deque>

#include "platform/Clock.h"
#include "platform/LoopWake.h"
#include "platform/Text.h"

namespace platform {

// The console draws into its own memory surface; a window shows it through
// its SDL window surface, updating only the changed rectangle (no GPU
// renderer: on a machine without one, a software GL would redraw the whole
// window for every changed pixel).
struct SdlWindow {
  SDL_Window* window = nullptr;
  int surfaceW = 0, surfaceH = 0;
  bool fullUpload = true;
};

struct SdlBackend {
  ScreenSettings settings;
  SdlWindow win[kMaxWindows];
  std::deque<Event> pending;  // character messages produced by the key translation
  int64_t timerDeadline = -1;
  // The display server's connection, watched by the main loop's wait (-1:
  // not X11, SDL's own wait is used).
  int displayFd = -1;
  // The events the display server has sent were read into SDL's queue
  // during this pass already: a non-blocking poll only takes from the queue.
  bool pumped = false;
};

// The X11 connection under a window (SdlDisplayFd.cpp), or -1.
int sdlDisplayFd(SDL_Window* window);

namespace {

// The console's clock, not SDL's ticks (counted from SDL's start): the main
// loop hands in deadlines read from it.
uint64_t nowMs() { return steadyMs(); }

int windowNumber(SdlBackend* b, Uint32 id) {
  SDL_Window* w = SDL_GetWindowFromID(id);
  for (int n = 0; n < kMaxWindows; ++n)
    if (b->win[n].window && b->win[n].window == w) return n;
  return -1;
}

// Window pixels to surface pixels: a window shows its whole surface, scaled
// to fit when the desktop is smaller than the surface or the user resized it.
void toSurface(SdlBackend* b, int n, int wx, int wy, int& sx, int& sy) {
  SdlWindow& w = b->win[n];
  int ww = 1, wh = 1;
  SDL_GetWindowSize(w.window, &ww, &wh);
  sx = ww > 0 ? static_cast<int>(static_cast<int64_t>(wx) * w.surfaceW / ww) : wx;
  sy = wh > 0 ? static_cast<int>(static_cast<int64_t>(wy) * w.surfaceH / wh) : wy;
}

// SDL key codes to the virtual-key codes the console's key handling expects.
int virtualKey(SDL_Keycode k) {
  if (k >= 'a' && k <= 'z') return k - 'a' + 'A';
  if (k >= '0' && k <= '9') return k;
  switch (k) {
    case SDLK_ESCAPE: return 27;
    case SDLK_RETURN: case SDLK_KP_ENTER: return 13;
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    case SDLK_SPACE: return 32;
    case SDLK_LEFT: return 37;
    case SDLK_UP: return 38;
    case SDLK_RIGHT: return 39;
    case SDLK_DOWN: return 40;
    case SDLK_DELETE: return 46;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return 16;
    case SDLK_LCTRL: case SDLK_RCTRL: return 17;
    default: break;
  }
  if (k >= SDLK_F1 && k <= SDLK_F12) return 112 + static_cast<int>(k - SDLK_F1);
  if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return 97 + static_cast<int>(k - SDLK_KP_1);
  if (k == SDLK_KP_0) return 96;
  return 0;
}

// Keys whose character SDL does not report as text input.
int controlCharacter(int vk) {
  switch (vk) {
    case 27: case 13: case 8: case 9: return vk;
    default: return 0;
  }
}

bool translate(SdlBackend* b, const SDL_Event& ev, Event& e) {
  switch (ev.type) {
    case SDL_QUIT:
      e = Event{EventType::Close, 0, 0, 0, 0};
      return true;
    case SDL_WINDOWEVENT: {
      int n = windowNumber(b, ev.window.windowID);
      if (n < 0) return false;
      switch (ev.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
          b->win[n].fullUpload = true;
          e = Event{EventType::Paint, n, 0, 0, 0};
          return true;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          b->win[n].fullUpload = true;
          e = Event{EventType::Resize, n, ev.window.data1, ev.window.data2, 0};
          return true;
        case SDL_WINDOWEVENT_CLOSE:
          e = Event{EventType::Close, n, 0, 0, 0};
          return true;
        default:
          return false;
      }
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int n = windowNumber(b, ev.button.windowID);
      if (n < 0) return false;
      bool down = ev.type == SDL_MOUSEBUTTONDOWN;
      EventType t;
      if (ev.button.button == SDL_BUTTON_LEFT) t = down ? EventType::LeftDown : EventType::LeftUp;
      else if (ev.button.button == SDL_BUTTON_RIGHT) t = down ? EventType::RightDown : EventType::RightUp;
      else return false;
      int sx, sy;
      toSurface(b, n, ev.button.x, ev.button.y, sx, sy);
      e = Event{t, n, sx, sy, 0};
      return true;
    }
    case SDL_MOUSEMOTION: {
      int n = windowNumber(b, ev.motion.windowID);
      if (n < 0) return false;
      int sx, sy;
      toSurface(b, n, ev.motion.x, ev.motion.y, sx, sy);
      e = Event{EventType::Move, n, sx, sy, 0};
      return true;
    }
    case SDL_MOUSEWHEEL: {
      int n = windowNumber(b, ev.wheel.windowID);
      if (n < 0) return false;
      int mx = 0, my = 0;
      SDL_GetMouseState(&mx, &my);
      int sx, sy;
      toSurface(b, n, mx, my, sx, sy);
      int dir = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev.wheel.y : ev.wheel.y;
      e = Event{EventType::Wheel, n, sx, sy, dir * 120};
      return true;
    }
    case SDL_KEYDOWN: {
      int n = windowNumber(b, ev.key.windowID);
      if (n < 0) return false;
      int vk = virtualKey(ev.key.keysym.sym);
      if (vk == 0) return false;
      e = Event{EventType::KeyDown, n, 0, 0, vk};
      if (int c = controlCharacter(vk)) b->pending.push_back(Event{EventType::Char, n, 0, 0, c});
      return true;
    }
    case SDL_TEXTINPUT: {
      int n = windowNumber(b, ev.text.windowID);
      if (n < 0) return false;
      std::string cp = fromUtf8(ev.text.text);
      if (cp.empty()) return false;
      for (size_t i = 1; i < cp.size(); ++i)
        b->pending.push_back(Event{EventType::Char, n, 0, 0, static_cast<unsigned char>(cp[i])});
      e = Event{EventType::Char, n, 0, 0, static_cast<unsigned char>(cp[0])};
      return true;
    }
    default:
      return false;
  }
}

bool named(const char* variable) { return variable && *variable; }

}  // namespace

SdlBackend* sdlStart(std::string* why, const ScreenSettings& settings) {
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Window surfaces go straight to the display server (shared memory on
  // X11) rather than through a GL renderer, software or not.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Without a display server SDL falls back to drivers that show nothing
  // (offscreen, dummy): the console would play on, at real-time priority,
  // with no window anyone can see. A driver is only taken from SDL's choice
  // when a display was named, or when SDL_VIDEODRIVER names one on purpose
  // (kmsdrm on a machine without a desktop).
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if ((!driver || !*driver) && !named(std::getenv("DISPLAY")) && !named(std::getenv("WAYLAND_DISPLAY"))) {
    if (why) *why = "ni DISPLAY ni WAYLAND_DISPLAY";
    return nullptr;
  }
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
    if (why) *why = SDL_GetError();
    return nullptr;
  }
  const char* chosen = SDL_GetCurrentVideoDriver();
  for (const char* invisible : {"offscreen", "dummy", "evdev"}) {
    if (chosen && std::strcmp(chosen, invisible) == 0) {
      if (why) *why = std::string("pilote vidéo SDL « ") + chosen + " » sans écran";
      SDL_Quit();
      return nullptr;
    }
  }
  SDL_StartTextInput();
  if (settings.hidePointer) SDL_ShowCursor(SDL_DISABLE);
  auto* b = new SdlBackend();
  b->settings = settings;
  return b;
}

void sdlShutdown(SdlBackend* b) {
  for (SdlWindow& w : b->win) {
    if (w.window) SDL_DestroyWindow(w.window);
  }
  delete b;
  SDL_Quit();
}

namespace {

// The desktop's top-left corner: with two screens side by side it is the
// left screen's, whichever of them the system calls the first.
SDL_Point desktopOrigin() {
  SDL_Point o{0, 0};
  const int count = SDL_GetNumVideoDisplays();
  for (int i = 0; i < count; ++i) {
    SDL_Rect r;
    if (SDL_GetDisplayBounds(i, &r) != 0) continue;
    if (i == 0 || r.x < o.x) o.x = r.x;
    if (i == 0 || r.y < o.y) o.y = r.y;
  }
  return o;
}

}  // namespace

bool sdlCreateWindow(SdlBackend* b, int n, const std::string& titleUtf8, int x, int y, int w, int h) {
  SdlWindow& sw = b->win[n];
  if (b->settings.kiosk) {
    // The main window is the console's screens themselves, pixel for pixel;
    // the keyboards, keypads and lists open above it.
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALWAYS_ON_TOP;
    if (n == 0) {
      const SDL_Point o = desktopOrigin();
      x = o.x;
      y = o.y;
      flags |= SDL_WINDOW_BORDERLESS;
    }
    sw.window = SDL_CreateWindow(titleUtf8.c_str(), x, y, w, h, flags);
    if (!sw.window) return false;
    sdlSurfaceResized(b, n, w, h);
    return true;
  }
  // A surface larger than the desktop is shown scaled down to fit it.
  SDL_Rect desk{0, 0, w, h};
  SDL_GetDisplayUsableBounds(0, &desk);
  int ww = w, wh = h;
  if (desk.w > 0 && desk.h > 0 && (ww > desk.w || wh > desk.h)) {
    double k = std::min(static_cast<double>(desk.w) / w, static_cast<double>(desk.h) / h);
    ww = std::max(1, static_cast<int>(w * k));
    wh = std::max(1, static_cast<int>(h * k));
  }
  sw.window = SDL_CreateWindow(titleUtf8.c_str(), x, y, ww, wh, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  if (!sw.window) return false;
  if (b->displayFd < 0) b->displayFd = sdlDisplayFd(sw.window);
  sdlSurfaceResized(b, n, w, h);
  return true;
}

void sdlSurfaceResized(SdlBackend* b, int n, int w, int h) {
  SdlWindow& sw = b->win[n];
  // An organ file with other screen settings: the kiosk window follows, so
  // its pixels stay the screens' own.
  if (b->settings.kiosk && sw.window && (w != sw.surfaceW || h != sw.surfaceH)) SDL_SetWindowSize(sw.window, w, h);
  sw.surfaceW = w;
  sw.surfaceH = h;
  sw.fullUpload = true;
}

void sdlShow(SdlBackend* b, int n, ShowMode mode) {
  SdlWindow& sw = b->win[n];
  if (!sw.window) return;
  if (mode == ShowMode::Hidden) {
    SDL_HideWindow(sw.window);
    return;
  }
  SDL_ShowWindow(sw.window);
  SDL_RaiseWindow(sw.window);
  sw.fullUpload = true;
}

void sdlSetTitle(SdlBackend* b, int n, const std::string& titleUtf8) {
  if (b->win[n].window) SDL_SetWindowTitle(b->win[n].window, titleUtf8.c_str());
}

bool sdlPoll(SdlBackend* b, Event& e, bool blocking) {
  for (;;) {
    if (!b->pending.empty()) {
      e = b->pending.front();
      b->pending.pop_front();
      return true;
    }
    if (b->timerDeadline >= 0 && static_cast<int64_t>(nowMs()) >= b->timerDeadline) {
      e = Event{EventType::Timer, 0, 0, 0, 0};
      return true;
    }
    SDL_Event ev;
    int got;
    if (!blocking) {
      // Reading the display server's connection is the costly part of a
      // poll: once per pass, then only SDL's queue.
      if (!b->pumped) {
        SDL_PumpEvents();
        b->pumped = true;
      }
      got = SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
    } else {
      int timeout = 100;
      if (b->timerDeadline >= 0) {
        int64_t left = b->timerDeadline - static_cast<int64_t>(nowMs());
        timeout = static_cast<int>(std::clamp<int64_t>(left, 0, 100));
      }
      got = SDL_WaitEventTimeout(&ev, timeout);
      // A wait in a step (a delay, a prompt) leaves the queue to be read
      // afresh by the next non-blocking poll.
      b->pumped = false;
    }
    if (got) {
      if (translate(b, ev, e)) return true;
      continue;
    }
    if (!blocking) return false;
  }
}

void sdlPassCompleted(SdlBackend* b) { b->pumped = false; }

void sdlWaitForInput(SdlBackend* b, uint64_t deadlineMs) {
  if (!b->pending.empty()) return;
  SDL_PumpEvents();
  b->pumped = true;
  if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
  int64_t until = static_cast<int64_t>(deadlineMs);
  if (b->timerDeadline >= 0) until = std::min(until, b->timerDeadline);
  const int64_t left = until - static_cast<int64_t>(nowMs());
  if (left <= 0) return;
  const int wakeFd = loopWakeFd();
  if (b->displayFd >= 0) {
    // Everything the server sent is in SDL's queue (just pumped, and empty):
    // sleep until the connection or the wake descriptor has something.
    pollfd fds[2] = {{b->displayFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    ::poll(fds, wakeFd >= 0 ? 2 : 1, static_cast<int>(std::min<int64_t>(left, INT_MAX)));
    if (fds[0].revents) SDL_PumpEvents();
    return;
  }
  // No connection to watch: SDL's own wait, in slices short enough for a
  // wake from another thread to be seen within a millisecond.
  const int64_t end = static_cast<int64_t>(nowMs()) + left;
  for (;;) {
    pollfd wake{wakeFd, POLLIN, 0};
    if (wakeFd >= 0 && ::poll(&wake, 1, 0) > 0) return;
    if (SDL_WaitEventTimeout(nullptr, 1)) return;
    if (static_cast<int64_t>(nowMs()) >= end) return;
  }
}

bool sdlInputWaiting(SdlBackend* b) {
  if (!b->pending.empty() || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return true;
  if (b->displayFd < 0) return false;
  pollfd display{b->displayFd, POLLIN, 0};
  return ::poll(&display, 1, 0) > 0;
}

void sdlStartTimer(SdlBackend* b, int ms) { b->timerDeadline = static_cast<int64_t>(nowMs()) + std::max(ms, 0); }
void sdlStopTimer(SdlBackend* b) { b->timerDeadline = -1; }

void sdlMessageBox(SdlBackend* b, const std::string& textUtf8, const std::string& captionUtf8) {
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, captionUtf8.c_str(), textUtf8.c_str(),
                           b->win[0].window);
}

void sdlPresent(SdlBackend* b, WindowSystem& ws) {
  for (int n = 0; n < kMaxWindows; ++n) {
    SdlWindow& sw = b->win[n];
    Canvas& c = ws.canvas[n];
    if (!sw.window || !c.valid() || !ws.visible[n]) continue;
    if (!sw.fullUpload && c.damage.empty()) continue;
    SDL_Surface* dst = SDL_GetWindowSurface(sw.window);
    if (!dst) continue;
    // The memory surface as an SDL surface, without a copy.
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<unsigned char*>(c.data()), c.width(), c.height(), 32, c.stride(),
        SDL_PIXELFORMAT_RGB888);
    if (!src) continue;
    if (dst->w == c.width() && dst->h == c.height()) {
      SDL_Rect r{0, 0, c.width(), c.height()};
      if (!sw.fullUpload)
        r = SDL_Rect{c.damage.left, c.damage.top, c.damage.right - c.damage.left,
                     c.damage.bottom - c.damage.top};
      SDL_Rect to = r;
      SDL_BlitSurface(src, &r, dst, &to);
      SDL_UpdateWindowSurfaceRects(sw.window, &r, 1);
    } else {
      // The window is smaller or larger than the surface: show it scaled.
      SDL_BlitScaled(src, nullptr, dst, nullptr);
      SDL_UpdateWindowSurface(sw.window);
    }
    SDL_FreeSurface(src);
    c.damage.clear();
    sw.fullUpload = false;
  }
}

}  // namespace platform
