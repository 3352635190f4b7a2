/*
 * Keeps a small table of timed button pictures. Callers only file a request in a slot; showLights
 * later draws it, sets its end time and finally frees the slot. A slot with ms 0 is free; untilMs
 * 0 means not yet drawn.
 */
#include "organ/Lights.h"

#include <algorithm>

#include "gfx/Display.h"
#include "organ/Actions.h"
#include "organ/Organ.h"

namespace {

void ask(Organ& o, const BitmapImage* on, const BitmapImage* off, Stop* stop, int ms) {
  // The same button asked again lights on from now.
  for (Light& l : o.lights) {
    if (l.on == on && l.ms > 0) {
      l.ms = ms;
      // Zero makes the next showLights draw it again and restart the full time.
      l.untilMs = 0;
      return;
    }
  }
  for (Light& l : o.lights) {
    if (l.ms == 0) {
      l = Light{on, off, stop, ms, 0};
      return;
    }
  }
  // More lights than buttons that light at once: the newest is not shown,
  // its command is done all the same.
}

void putOut(Organ& o, Display& d, Light& l, bool draw) {
  if (l.stop) {
    // Matches no state byte, so the refresh must draw the stop again.
    l.stop->shownState = kNotShown;
    o.redrawMarks |= kMarkStops;
  } else if (draw && l.off) {
    drawImage(d, *l.off);
  }
  l = Light{};
}

}  // namespace

void lightButton(Organ& o, const Stop& button, int ms) { ask(o, &button.onImage, &button.offImage, nullptr, ms); }

void lightTacet(Organ& o, int ms) { ask(o, &o.tacetOnImage, &o.tacetOffImage, nullptr, ms); }

void lightStop(Organ& o, Stop& stop, int ms) { ask(o, &stop.onImage, nullptr, &stop, ms); }

void showLights(Organ& o, Display& d, uint64_t nowMs) {
  const bool draw = o.activeScreen.load(std::memory_order_relaxed) != kScreenRecorder;
  DrawingIn main(d, kMainWindow);
  for (Light& l : o.lights) {
    if (l.ms == 0) continue;
    if (l.untilMs == 0) {
      if (draw && l.on) drawImage(d, *l.on);
      // Counted from the drawing, not the request: shown at 5000 with ms 100, it ends at the first
      // pass from 5100 on.
      l.untilMs = nowMs + static_cast<uint64_t>(l.ms);
    } else if (nowMs >= l.untilMs) {
      putOut(o, d, l, draw);
    }
  }
}

uint64_t lightsDeadlineMs(const Organ& o, uint64_t nowMs) {
  uint64_t deadline = ~uint64_t{0};
  for (const Light& l : o.lights) {
    if (l.ms == 0) continue;
    // A light not yet drawn is due at once.
    deadline = std::min(deadline, l.untilMs == 0 ? nowMs : l.untilMs);
  }
  return deadline;
}
