// The combination memory as the organist plays it: 1000 numbered
// registrations stepped in order through a piece (INCR, DECR, the wheel, the
// console board), called up by number (pistons, MIDI), set with ENREG, and
// combination 999 as the clipboard of Copy and Paste.
#include "organ/Combinations.h"

#include <cstdio>
#include <cstring>

#include "gfx/Display.h"
#include "organ/Actions.h"
#include "organ/Organ.h"
#include "organ/ScreenRedraw.h"
#include "organ/StopPanel.h"
#include "platform/Text.h"

namespace {

constexpr int kEnregFlashMs = 200;
constexpr int kStepFlashMs = 100;
constexpr int kClipboardFlashMs = 100;

// Shared guard of recall and store: besides the range 0 to kCombinationCount - 1, it needs the
// memory and the stop blocks to exist, so a call before they are made does nothing.
bool validCombination(const Organ& o, int n) {
  return n >= 0 && n < kCombinationCount && o.combinationMemory && o.stopBlocks;
}

// INCR and DECR, by touch: the button flashed, then the step, announced.
void stepByTouch(Organ& o, Display& d, int delta, const Stop& button) {
  flashButton(d, button, kStepFlashMs);
  actionStep(o, delta);
  d.redrawRequest = kRedrawScreen;
  d.panelRedraw = kRedrawScreen;
}

}  // namespace

void recallCombination(Organ& o, int n) {
  if (!validCombination(o, n)) return;
  for (int b = 0; b < o.blockCount; ++b) {
    StopBlock& blk = o.stopBlocks[b];
    const uint8_t* stored = o.combination(n, b);
    // The byte is copied whole, not reduced to on or off, so a state other than kStopDrawn comes
    // back exactly as storeCombination kept it.
    for (int i = 0; i < blk.stopCount; ++i) blk.stops[i].stateByte = stored[i];
  }
  platform::copyBounded(o.combinationNameText, o.combinationNames[n]);
  o.combinationNameButton.setLabel(o.combinationNameText);
}

void storeCombination(Organ& o, int n) {
  if (!validCombination(o, n)) return;
  for (int b = 0; b < o.blockCount; ++b) {
    StopBlock& blk = o.stopBlocks[b];
    uint8_t* stored = o.combination(n, b);
    for (int i = 0; i < blk.stopCount; ++i) stored[i] = blk.stops[i].stateByte;
  }
  platform::copyBounded(o.combinationNames[n], o.combinationNameText);
}

void appelPass(Organ& o, int on) {
  if (o.envoiButton.stateByte == 0 || !o.stopBlocks) return;
  for (int b = 0; b < o.blockCount; ++b) {
    StopBlock& blk = o.stopBlocks[b];
    for (int i = 0; i < blk.stopCount; ++i) {
      Stop& s = blk.stops[i];
      // The whole byte is compared, not masked as in drawPistons: a stop with any further bit set
      // is passed over, neither announced nor cancelled.
      if (s.stateByte != kStopDrawn) continue;
      if (on) {
        sendStopState(b, s, kStopDrawn);
      } else {
        sendStopState(b, s, 0);
        // Clearing the byte after the cancel means a second off pass finds nothing to send. An off
        // pass has to run before recallCombination overwrites the bytes, since they alone tell it
        // which stops to cancel.
        s.stateByte = 0;
      }
    }
  }
}

void lightPiston(Organ& o, int n) {
  StopBlock& p = o.pistonBlock;
  if (n < 0 || n >= p.stopCount || !p.stops) return;
  // All are cleared before one is lit, so at most one piston stays lit; the range test above comes
  // first so that a number without a piston changes nothing.
  for (int i = 0; i < p.stopCount; ++i) p.stops[i].stateByte = 0;
  p.stops[n].stateByte = kStopDrawn;
}

void drawPistons(Organ& o, Display& d) {
  StopBlock& p = o.pistonBlock;
  if (!p.stops) return;
  for (int i = 0; i < p.stopCount; ++i) showButton(d, p.stops[i], p.stops[i].stateByte & kStopDrawn);
}

void showCombinationNumber(Organ& o, Display& d, const char* format) {
  char text[16];
  // The format must take exactly one int: with combination 7, "%3d" gives two spaces and 7, while
  // "%d" gives 7 alone.
  std::snprintf(text, sizeof text, format, o.currentCombination);
  o.combinationNumberButton.setLabel(text);
  drawButton(d, o.combinationNumberButton);
}

void touchPistons(Organ& o, Display& d, const Press& p) {
  const StopBlock& pistons = o.pistonBlock;
  if (!pistons.stops) return;
  int touched = -1;
  for (int i = 0; i < pistons.stopCount; ++i) {
    // The loop does not stop at a hit, so where areas overlap the highest index wins. That index
    // is itself the combination number: the first piston recalls combination 0.
    if (hitTest(p, pistons.stops[i].buttonArea)) touched = i;
  }
  if (touched < 0) return;
  actionRecall(o, touched);
  d.panelRedraw = kRedrawFull;
}

void touchIncr(Organ& o, Display& d, const Press& p) {
  // At the last combination the press is ignored before the flash, so the button does not light
  // for a step that cannot happen.
  if (!hitTest(p, o.incrButton.buttonArea) || o.currentCombination >= kLastCombination) return;
  stepByTouch(o, d, +1, o.incrButton);
}

void touchDecr(Organ& o, Display& d, const Press& p) {
  if (!hitTest(p, o.decrButton.buttonArea) || o.currentCombination <= 0) return;
  stepByTouch(o, d, -1, o.decrButton);
}

void wheelStep(Organ& o, Display& d, int delta) {
  actionWheelStep(o, delta);
  d.panelRedraw = kRedrawScreen;
}

void touchEnreg(Organ& o, Display& d, const Press& p) {
  if (!hitTest(p, o.enregButton.buttonArea)) return;
  flashButton(d, o.enregButton, kEnregFlashMs);
  // The store follows the flash, so it works on the organ's state as it stands once the flash has
  // ended.
  actionStore(o);
}

void touchCopy(Organ& o, Display& d, const Press& p) {
  if (!hitTest(p, o.copyButton.onImage.area)) return;
  showButton(d, o.copyButton, true);
  actionCopy(o);
  // The button stays lit through the copy and this delay, then is redrawn unlit.
  d.flash(kClipboardFlashMs);
  showButton(d, o.copyButton, false);
}

void touchPaste(Organ& o, Display& d, const Press& p) {
  if (!hitTest(p, o.pasteButton.onImage.area)) return;
  showButton(d, o.pasteButton, true);
  actionPaste(o);
  d.flash(kClipboardFlashMs);
  showButton(d, o.pasteButton, false);
  d.panelRedraw = kRedrawScreen;
}
