// The combination memory as the organist plays it: 1000 numbered
// registrations stepped in order through a piece (INCR, DECR, the wheel, the
// console board), called up by number (pistons, MIDI), set with ENREG, and
// combination 999 as the clipboard of Copy and Paste.
#include "organ/Combinations.h"

#include <cstdio>
#include <cstring>

#include "gfx/Display.h"
#include "organ/Organ.h"
#include "organ/StopPanel.h"
#include "platform/Text.h"

namespace {

constexpr int kEnregFlashMs = 200;
constexpr int kStepFlashMs = 100;
constexpr int kRemoteStepFlashMs = 20;
constexpr int kClipboardFlashMs = 100;
constexpr int kPresetHoldMs = 100;

bool validCombination(const Organ& o, int n) {
  return n >= 0 && n < kCombinationCount && o.combinationMemory && o.stopBlocks;
}

void toMainWindow() { gDisplay->currentWindow = kMainWindow; }

// INCR and DECR, by touch: one step, the recall announced, the button flashed.
void stepByTouch(Organ& o, int delta, const Stop& button) {
  o.currentCombination += delta;
  lightPiston(o, o.currentCombination);
  showCombinationNumber(o, "%d");
  recallCombination(o, o.currentCombination);
  flashButton(button, kStepFlashMs);
  sendAllStops(o);
  gDisplay->redrawRequest = kRedrawScreen;
  gDisplay->panelRedraw = kRedrawScreen;
}

// The same step asked for by the console board: a short flash, the stops
// announced while the button is lit.
void stepByCommand(Organ& o, int delta, const Stop& button) {
  toMainWindow();
  o.currentCombination += delta;
  lightPiston(o, o.currentCombination);
  showCombinationNumber(o, "%d");
  recallCombination(o, o.currentCombination);
  showButton(button, true);
  sendAllStops(o);
  gDisplay->flash(kRemoteStepFlashMs);
  showButton(button, false);
  gDisplay->redrawRequest = kRedrawScreen;
  gDisplay->panelRedraw = kRedrawScreen;
}

}  // namespace

void recallCombination(Organ& o, int n) {
  if (!validCombination(o, n)) return;
  for (int b = 0; b < o.blockCount; ++b) {
    StopBlock& blk = o.stopBlocks[b];
    const uint8_t* stored = o.combination(n, b);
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
      if (s.stateByte != kStopDrawn) continue;
      if (on) {
        sendStopState(b, s, kStopDrawn);
      } else {
        sendStopState(b, s, 0);
        s.stateByte = 0;
      }
    }
  }
}

void lightPiston(Organ& o, int n) {
  StopBlock& p = o.pistonBlock;
  if (n < 0 || n >= p.stopCount || !p.stops) return;
  for (int i = 0; i < p.stopCount; ++i) p.stops[i].stateByte = 0;
  p.stops[n].stateByte = kStopDrawn;
}

void drawPistons(Organ& o) {
  StopBlock& p = o.pistonBlock;
  if (!p.stops) return;
  for (int i = 0; i < p.stopCount; ++i) showButton(p.stops[i], p.stops[i].stateByte & kStopDrawn);
}

void showCombinationNumber(Organ& o, const char* format) {
  char text[16];
  std::snprintf(text, sizeof text, format, o.currentCombination);
  o.combinationNumberButton.setLabel(text);
  drawButton(o.combinationNumberButton);
}

void touchPistons(Organ& o) {
  StopBlock& p = o.pistonBlock;
  if (!p.stops) return;
  int touched = -1;
  for (int i = 0; i < p.stopCount; ++i) {
    if (!hitTest(p.stops[i].buttonArea)) continue;
    p.stops[i].stateByte = kStopDrawn;
    o.selectedPiston = i;
    touched = i;
  }
  if (touched < 0) return;
  lightPiston(o, touched);
  drawPistons(o);
  o.currentCombination = touched;
  showCombinationNumber(o, "%3d");
  recallCombination(o, touched);
  sendAllStops(o);
  gDisplay->panelRedraw = kRedrawFull;
}

void touchIncr(Organ& o) {
  if (!hitTest(o.incrButton.buttonArea) || o.currentCombination >= kLastCombination) return;
  stepByTouch(o, +1, o.incrButton);
}

void touchDecr(Organ& o) {
  if (!hitTest(o.decrButton.buttonArea) || o.currentCombination <= 0) return;
  stepByTouch(o, -1, o.decrButton);
}

void wheelStep(Organ& o, int delta) {
  // One step per wheel message, its way given by the sign alone: a fast
  // turn (240) or a fine wheel (30) away from the organist goes forward too.
  if (delta > 0) {
    if (o.currentCombination < kLastCombination) ++o.currentCombination;
  } else if (delta < 0 && o.currentCombination > 0) {
    --o.currentCombination;
  }
  gDisplay->currentWindow = kMainWindow;
  showCombinationNumber(o, "%d");
  gDisplay->panelRedraw = kRedrawScreen;
  recallCombination(o, o.currentCombination);
  lightPiston(o, o.currentCombination);
}

void touchEnreg(Organ& o) {
  if (!hitTest(o.enregButton.buttonArea)) return;
  flashButton(o.enregButton, kEnregFlashMs);
  storeCombination(o, o.currentCombination);
}

void touchCopy(Organ& o) {
  if (!hitTest(o.copyButton.onImage.area)) return;
  showButton(o.copyButton, true);
  storeCombination(o, kClipboardCombination);
  gDisplay->flash(kClipboardFlashMs);
  showButton(o.copyButton, false);
}

void touchPaste(Organ& o) {
  if (!hitTest(o.pasteButton.onImage.area)) return;
  showButton(o.pasteButton, true);
  recallCombination(o, kClipboardCombination);
  gDisplay->flash(kClipboardFlashMs);
  showButton(o.pasteButton, false);
  drawButton(o.combinationNameButton);
  drawPistons(o);
  gDisplay->panelRedraw = kRedrawScreen;
}

void storeCurrentRemote(Organ& o) {
  toMainWindow();
  flashButton(o.enregButton, kEnregFlashMs);
  storeCombination(o, o.currentCombination);
}

void nextCombinationRemote(Organ& o) {
  if (o.currentCombination >= kLastCombination) return;
  stepByCommand(o, +1, o.incrButton);
}

void previousCombinationRemote(Organ& o) {
  if (o.currentCombination <= 0) return;
  stepByCommand(o, -1, o.decrButton);
}

void recallSelectedRemote(Organ& o) {
  const int n = o.selectedPiston.load(std::memory_order_relaxed);
  if (n < 0 || n >= kCombinationCount) return;
  toMainWindow();
  StopBlock& p = o.pistonBlock;
  if (p.stops) {
    for (int i = 0; i < p.stopCount; ++i) p.stops[i].stateByte = 0;
    if (n < p.stopCount) p.stops[n].stateByte = kStopDrawn;
  }
  drawPistons(o);
  o.currentCombination = n;
  showCombinationNumber(o, "%3d");
  recallCombination(o, n);
  sendAllStops(o);
  gDisplay->redrawRequest = kRedrawScreen;
}

void recallPresetRemote(Organ& o) {
  Stop* s = stopAtPosition(o, o.lastControlNumber.load(std::memory_order_relaxed), nullptr);
  if (!s || s->presetNumber < 0 || s->presetNumber >= kCombinationCount) return;
  const int c = s->presetNumber;
  toMainWindow();
  s->stateByte = kStopDrawn;
  drawStopButton(o, *s);
  recallCombination(o, c);
  sendAllStops(o);
  drawStopPanel(o);
  o.currentCombination = c;
  showCombinationNumber(o, "%3d");
  o.combinationNameButton.setLabel(o.combinationNameText);
  drawButton(o.combinationNameButton);
  gDisplay->flash(kPresetHoldMs);
  s->stateByte = 0;
  gDisplay->redrawRequest = kRedrawScreen;
  gDisplay->panelRedraw = kRedrawScreen;
}
