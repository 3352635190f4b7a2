/*
 * Looks up the X11 id of SDL's window 1, then sends that window synthetic motion and button events
 * over a second Xlib connection. SDL must have made the window before openXTouch, whose handle
 * serves each press and release until closeXTouch frees it.
 */
#include "x11/XTouch.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

struct XTouch {
  ::Display* x = nullptr;
  ::Window window = 0;
};

XTouch* openXTouch() {
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo checks this version first and fails if it is left unset.
  SDL_VERSION(&info.version);
  SDL_Window* main = SDL_GetWindowFromID(1);
  if (!main || !SDL_GetWindowWMInfo(main, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  ::Display* x = XOpenDisplay(nullptr);
  if (!x) return nullptr;
  return new XTouch{x, info.info.x11.window};
}

namespace {

// A touch screen moves the pointer to the finger, then presses.
void send(XTouch* t, int type, int px, int py) {
  XEvent e{};
  e.xany.type = type;
  e.xany.display = t->x;
  e.xany.window = t->window;
  long mask = 0;
  if (type == MotionNotify) {
    e.xmotion.root = DefaultRootWindow(t->x);
    e.xmotion.x = px;
    e.xmotion.y = py;
    e.xmotion.same_screen = True;
    mask = PointerMotionMask;
  } else {
    e.xbutton.root = DefaultRootWindow(t->x);
    e.xbutton.x = px;
    e.xbutton.y = py;
    e.xbutton.button = Button1;
    e.xbutton.same_screen = True;
    // X reports the buttons held just before the event: none at the press, button 1 at the
    // release.
    e.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
    mask = type == ButtonPress ? ButtonPressMask : ButtonReleaseMask;
  }
  XSendEvent(t->x, t->window, True, mask, &e);
}

}  // namespace

void sendXPress(XTouch* t, int px, int py) {
  send(t, MotionNotify, px, py);
  send(t, ButtonPress, px, py);
  // Xlib buffers requests, so without the flush the press could stay in this process.
  XFlush(t->x);
}

void sendXRelease(XTouch* t, int px, int py) {
  send(t, ButtonRelease, px, py);
  XFlush(t->x);
}

void closeXTouch(XTouch* t) {
  if (!t) return;
  XCloseDisplay(t->x);
  delete t;
}
