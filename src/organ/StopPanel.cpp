// The stop panel: one group of stop pictures per block (the couplers last),
// the extension boxes under some stops, the T box under every stop, the
// block cancel buttons, RENVOI and the ENVOI switch. A touched stop toggles
// its drawn bit, which routing reads, and is announced to the sampler or the
// controller board by a control change on the stop channel.
#include "organ/StopPanel.h"

#include <algorithm>
#include <cstdio>

#include "gfx/Display.h"
#include "midi/MidiOut.h"
#include "midi/MidiProtocol.h"
#include "organ/Actions.h"
#include "organ/Combinations.h"
#include "organ/ScreenRedraw.h"
#include "organ/Organ.h"

namespace {

// The controller number carries the block in its low four bits.
constexpr int kMaxAnnouncedBlock = 15;
constexpr int kRenvoiFlashMs = 400;
constexpr int kBlockCancelFlashMs = 100;
constexpr int kPresetsHoldMs = 50;
constexpr int kPanelFont = 10;

// A MIDI data byte has seven bits: the drawn bit and the first two extension
// boxes fit in the controller number; higher extension bits cannot travel
// and are left out rather than sent as a byte the receiver would read as a
// status byte.
int controllerByte(int stateByte, int block) { return (stateByte * 16 + block) & kDataMask; }

bool announceable(const Stop& stop) { return stop.stopNumber >= 0 && stop.stopNumber <= kDataMask; }

bool stopOn(const Stop& s) { return (s.stateByte.load(std::memory_order_relaxed) & kStopDrawn) != 0; }

// While a touched PRESETS stop is held: what its call changed is shown,
// and the stop itself pressed, for a moment.
void showPresetsHeld(void* display, Organ& o, Stop& s) {
  Display& d = *static_cast<Display*>(display);
  drawMarked(o, d);
  drawStopPicture(o, d, s, true);
  s.shownState = kNotShown;
  d.flash(kPresetsHoldMs);
}

// The first extension box, in panel order, under the press, with its number
// (1-based) in box; null when the press is on none.
Stop* extensionBoxAt(Organ& o, int* box, const Press& p) {
  for (int b = 0; b < o.blockCount; ++b) {
    StopBlock& blk = o.stopBlocks[b];
    for (int i = 0; i < blk.stopCount; ++i) {
      Stop& s = blk.stops[i];
      const int boxes = s.extCount < kMaxExtensions ? s.extCount : kMaxExtensions;
      for (int k = 1; k <= boxes; ++k) {
        if (!hitTest(p, s.extensionAreas[k - 1])) continue;
        *box = k;
        return &s;
      }
    }
  }
  return nullptr;
}

}  // namespace

void sendStopState(int block, const Stop& stop, uint8_t stateByte) {
  if (block < 0 || block > kMaxAnnouncedBlock || !announceable(stop)) return;
  sendControlChange(stop.stopNumber, controllerByte(stateByte, block), kStopChannel);
}

void sendStopMessage(Organ&, int block, const Stop& stop) {
  sendStopState(block, stop, stop.stateByte.load(std::memory_order_relaxed));
}

void sendAllStops(Organ& o) {
  if (o.envoiButton.stateByte == 0 || !midiOutputOpen() || !o.stopBlocks) return;
  for (int b = 0; b < o.blockCount; ++b) {
    StopBlock& blk = o.stopBlocks[b];
    for (int i = 0; i < blk.stopCount; ++i) sendStopMessage(o, b, blk.stops[i]);
  }
}

void clearAllStops(Organ& o) {
  if (!o.stopBlocks) return;
  for (int b = 0; b < o.blockCount; ++b) {
    StopBlock& blk = o.stopBlocks[b];
    for (int i = 0; i < blk.stopCount; ++i) blk.stops[i].stateByte = 0;
  }
}

Stop* stopAtPosition(OrganMidiShared& o, int position, int* block) {
  if (position <= 0 || !o.stopBlocks) return nullptr;
  int before = 0;
  for (int b = 0; b < o.blockCount; ++b) {
    StopBlock& blk = o.stopBlocks[b];
    if (position <= before + blk.stopCount) {
      if (block) *block = b;
      return &blk.stops[position - before - 1];
    }
    before += blk.stopCount;
  }
  return nullptr;
}

int touchStops(Organ& o, Display& d, const Press& p) {
  if (!o.stopBlocks) return -1;
  // Extension boxes lie under the button, over its T box and edge to edge:
  // a press on one is that box's alone.
  int box = 0;
  if (Stop* boxed = extensionBoxAt(o, &box, p)) {
    actionToggleExtension(o, *boxed, box);
    return -1;
  }
  for (int b = 0; b < o.blockCount; ++b) {
    StopBlock& blk = o.stopBlocks[b];
    int result = -1;
    for (int i = 0; i < blk.stopCount; ++i) {
      Stop& s = blk.stops[i];
      if (!hitTest(p, s.buttonArea)) continue;
      actionToggleStop(o, b, i, StopHold{&d, showPresetsHeld});
      result = s.stopNumber;
    }
    if (result != -1) return result;
  }
  return -1;
}

void touchEnvoi(Organ& o, Display& d, const Press& p) {
  Stop& e = o.envoiButton;
  if (hitTest(p, e.buttonArea)) actionEnvoi(o, e.stateByte == 0);
  showButton(d, e, e.stateByte != 0);
}

void touchRenvoi(Organ& o, Display& d, const Press& p) {
  if (!hitTest(p, o.renvoiButton.buttonArea)) return;
  actionGeneralCancel(o);
  flashButton(d, o.renvoiButton, kRenvoiFlashMs);
}

void touchBlockCancels(Organ& o, Display& d, const Press& p) {
  if (!o.stopBlocks || !o.blockRenvoiButtons) return;
  for (int b = 0; b < o.blockCount; ++b) {
    if (!hitTest(p, o.blockRenvoiButtons[b].buttonArea)) continue;
    flashButton(d, o.blockRenvoiButtons[b], kBlockCancelFlashMs);
    actionCancelBlock(o, b);
  }
}

void touchTBoxes(Organ& o, const Press& p) {
  if (!o.stopBlocks) return;
  int box = 0;
  if (extensionBoxAt(o, &box, p)) return;  // the extension box took the press
  for (int b = 0; b < o.blockCount; ++b) {
    StopBlock& blk = o.stopBlocks[b];
    for (int i = 0; i < blk.stopCount; ++i) {
      if (hitTest(p, blk.stops[i].tBoxArea)) actionToggleTBox(o, b, i);
    }
  }
}

void drawTBox(Organ& o, Display& d, const Stop& s) {
  d.selectFont(kPanelFont);
  d.setTextAlign(0);
  if (s.tState == 0) {
    d.setTextColour(kWhite);
    d.selectFill(kDarkSlateGrey);
  } else if (stopOn(s)) {
    // A set T box on a drawn stop beats with the pulse: it shows the phase.
    const int phase = o.pulse ? o.pulse->phase : 0;
    d.setTextColour(kWhite);
    d.selectFill(phase == 0 ? kGreen : kRed);
  }
  d.fillRect(s.tBoxArea);
  d.drawText(s.tBoxArea.left, s.tBoxArea.bottom, "T");
}

void showButton(Display& d, const Stop& button, bool on) { drawImage(d, on ? button.onImage : button.offImage); }

void flashButton(Display& d, const Stop& button, int ms) {
  showButton(d, button, true);
  d.flash(ms);
  showButton(d, button, false);
}

void drawStopPicture(const Organ& o, Display& d, const Stop& s, bool on) {
  const BitmapImage& img = on ? s.onImage : s.offImage;
  drawImage(d, img);
  if (s.stopNumber == -1) return;
  char number[16];
  std::snprintf(number, sizeof number, "%d", s.stopNumber);
  d.selectFont(kPanelFont);
  d.setTextAlign(1);
  d.setTextColour(o.buttonTextColour);
  d.drawText(s.buttonArea.left + img.width / 2, s.buttonArea.top + img.height / 3, number);
}

void drawExtensionBoxes(const Organ& o, Display& d, const Stop& s, uint8_t state) {
  const int boxes = s.extCount < kMaxExtensions ? s.extCount : kMaxExtensions;
  for (int k = 1; k <= boxes; ++k) {
    const Rect& box = s.extensionAreas[k - 1];
    const BitmapImage& img = (state >> k) & 1 ? o.extensionOnImage : o.extensionOffImage;
    blitImageAt(d, img, box.left, box.top);
    char label[4];
    std::snprintf(label, sizeof label, "%d", k);
    d.selectFont(kPanelFont);
    d.setTextAlign(1);
    d.setTextColour(o.buttonTextColour);
    // Inside its small box, at a size it can be read at.
    d.drawTextFitted(box.left + (box.right - box.left) / 2, box.top + 10, label, box);
  }
}

void drawChangedStops(Organ& o, Display& d) {
  if (!o.stopBlocks) return;
  for (int b = 0; b < o.blockCount; ++b) {
    StopBlock& blk = o.stopBlocks[b];
    for (int i = 0; i < blk.stopCount; ++i) {
      Stop& s = blk.stops[i];
      const uint8_t state = s.stateByte.load(std::memory_order_relaxed);
      if (state != s.shownState) {
        drawStopPicture(o, d, s, (state & kStopDrawn) != 0);
        drawExtensionBoxes(o, d, s, state);
        s.shownState = state;
      }
      if (s.tState != s.tShown) {
        drawTBox(o, d, s);
        s.tShown = s.tState;
      }
    }
  }
}

void drawStopPanel(Organ& o, Display& d) {
  if (!o.stopBlocks) return;
  for (int b = 0; b < o.blockCount; ++b) {
    StopBlock& blk = o.stopBlocks[b];
    d.selectFont(kPanelFont);
    d.setTextColour(kYellow);
    d.setTextAlign(0);
    d.drawText(blk.originX, blk.originY - 5, blk.blockName);
    for (int i = 0; i < blk.stopCount; ++i) {
      Stop& s = blk.stops[i];
      const uint8_t state = s.stateByte.load(std::memory_order_relaxed);
      drawStopPicture(o, d, s, (state & kStopDrawn) != 0);
      drawExtensionBoxes(o, d, s, state);
      s.shownState = state;
    }
  }
  if (!o.blockRenvoiButtons) return;
  for (int b = 0; b < o.blockCount; ++b) {
    const Stop& cancel = o.blockRenvoiButtons[b];
    showButton(d, cancel, stopOn(cancel));
  }
}

int layoutStopBlock(const Display& d, StopBlock& block, int count, const std::string& onPath, const std::string& offPath,
                    Rect& rect, int font, int gapX, int gapY) {
  block.createStops(count);
  const int x0 = rect.left, y0 = rect.top, b0 = rect.bottom;
  const int columns = block.columns ? block.columns : 1;
  int maxRight = 0, maxBottom = 0;
  for (int i = 0; i < block.stopCount; ++i) {
    Stop& s = block.stops[i];
    s.stateByte = 0;
    loadBitmap(d, s.onImage, onPath, rect);
    s.onImage.colour = kYellow;
    s.onImage.font = font;
    loadBitmap(d, s.offImage, offPath, rect);
    s.offImage.colour = kYellow;
    s.offImage.font = font;
    s.offImage.caption[0] = '\0';
    const int w = s.onImage.width, h = s.onImage.height;
    Rect& a = s.buttonArea;
    a.left = x0 + (w + gapX) * (i % columns);
    a.top = y0 + (h + gapY) * (i / columns);
    a.right = a.left + w;
    if (a.right > d.logicalWidth) {
      a.left = x0;
      a.right = x0 + w;
      a.top = b0 + h;
    }
    a.bottom = a.top + h;
    s.onImage.area = a;
    s.offImage.area = a;
    rect = a;
    maxRight = std::max(maxRight, a.right);
    maxBottom = std::max(maxBottom, a.bottom);
    rect.left = a.left + w + 2;
  }
  block.bounds = Rect{0, maxRight, 0, maxBottom};
  block.lastTouched = 0;
  return 1;
}
