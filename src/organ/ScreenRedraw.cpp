// The console screens' redraw. Window procedures and handlers never draw a
// whole screen: they leave panelRedraw or redrawRequest set, and once per
// pass the refresh step comes here to draw the screen activeScreen names.
#include "organ/ScreenRedraw.h"

#include <cstdio>

#include "gfx/Display.h"
#include "midi/MidiIo.h"
#include "midi/MidiProtocol.h"
#include "organ/Actions.h"
#include "organ/Combinations.h"
#include "organ/Controls.h"
#include "organ/Keypad.h"
#include "organ/Organ.h"
#include "organ/StopPanel.h"

VirtualKeyHooks gVirtualKeyHooks;

namespace {

constexpr int kKeyDownColour = kRed;
// Natural colour of each key of the octave from C: white and black keys.
constexpr int kNaturalKeyColour[12] = {15, 0, 15, 0, 15, 15, 0, 15, 0, 15, 0, 15};

void drawControl(const Stop& button) { showButton(button, button.stateByte & kStopDrawn); }

// The menu's column: "Menu" alone while folded, every command unfolded.
void drawMenuButtons(Organ& o) {
  const int count = o.menuButtonCount < kMenuButtons ? o.menuButtonCount : kMenuButtons;
  for (int i = 0; i < count && (i == 0 || o.menuOpen == 1); ++i) drawButton(o.menuButtons[i]);
}

}  // namespace

void fullPanelRedraw(Organ& o) {
  Display& d = *gDisplay;
  d.currentWindow = kMainWindow;
  if (d.panelRedraw & kRedrawClearFirst) d.clearMain();
  if (MidiIo* io = gMidiIo) {
    drawButton(io->inStatusButton);
    drawButton(io->outStatusButton);
    io->inStatusShown = true;
    io->outStatusShown = true;
  }
  drawStopPanel(o);
  drawPistons(o);
  // ENREG is drawn twice in the panel's sequence. The second drawing changes
  // no pixel; it is kept so that the sequence stays the one it always was.
  drawControl(o.enregButton);
  drawControl(o.enregButton);
  showButton(o.envoiButton, o.envoiButton.stateByte != 0);
  drawControl(o.renvoiButton);
  if (o.blockRenvoiButtons) {
    for (int b = 0; b < o.blockCount; ++b) drawControl(o.blockRenvoiButtons[b]);
  }
  drawControl(o.incrButton);
  drawControl(o.decrButton);
  drawControl(o.copyButton);
  drawControl(o.pasteButton);
  drawButton(o.combinationFileButton);
  drawButton(o.expressionButton);
  drawMenuButtons(o);
  drawButton(o.combinationNumberButton);
  drawButton(o.combinationNameButton);
  drawButton(o.keyboardModeButton);
  o.noteOnModeButton.setLabel(o.noteOnInverse.load(std::memory_order_relaxed) == 1 ? "Mode_noteon inverse"
                                                                                  : "Mode_noteon normal");
  drawButton(o.noteOnModeButton);
  drawButton(o.transposeUpButton);
  drawButton(o.transposeDownButton);
  drawButton(o.transposeValueButton);
  drawButton(o.programButton);
  drawButton(o.programUpButton);
  drawButton(o.programDownButton);
  if (o.pulse) {
    drawSlider(o.pulse->periodSlider);
    drawSlider(o.pulse->ratioSlider);
  }
  drawImage(o.tacetOffImage);
  // SENSITIF is a control like the others: it must not vanish when a
  // piston or any full redraw clears the screen.
  drawControl(o.sensitifButton);
}

void drawMarked(Organ& o) {
  const uint8_t marks = o.redrawMarks;
  if (marks == 0) return;
  // The recorder and the player own the screen: what changed waits for the panel.
  const ActiveScreen screen = o.activeScreen.load(std::memory_order_relaxed);
  if (screen == kScreenRecorder || screen == kScreenPlayer) return;
  o.redrawMarks = 0;
  Display& d = *gDisplay;
  // The unfolded menu lies over the panel: the whole panel is drawn again,
  // the menu over it.
  if (o.menuOpen == 1 && (marks & ~kMarkKeys) != 0) {
    d.panelRedraw = kRedrawScreen;
    return;
  }
  const WindowId window = d.currentWindow;
  d.currentWindow = kMainWindow;
  if (marks & kMarkStops) drawChangedStops(o);
  if (marks & kMarkPistons) drawPistons(o);
  if (marks & kMarkCombination) {
    drawButton(o.combinationNumberButton);
    drawButton(o.combinationNameButton);
  }
  if (marks & kMarkTransposition) drawButton(o.transposeValueButton);
  if (marks & kMarkExpression) drawExpressionGauge(o);
  if (marks & kMarkControls) {
    showButton(o.envoiButton, o.envoiButton.stateByte != 0);
    drawControl(o.sensitifButton);
    drawButton(o.programButton);
    drawButton(o.noteOnModeButton);
  }
  if ((marks & kMarkKeys) && o.virtualKeyboardMode == 1) {
    d.currentWindow = kVirtualKeyboardWindow;
    drawVirtualKeyboardKeys(o);
  }
  d.currentWindow = window;
}

void screenRedraw(Organ& o) {
  drawScreen(o);
  drawMarked(o);
}

void drawScreen(Organ& o) {
  Display& d = *gDisplay;
  if (d.panelRedraw & kRedrawScreen) {
    fullPanelRedraw(o);
    d.panelRedraw = 0;
    return;
  }
  const int request = d.redrawRequest.load(std::memory_order_relaxed);
  if (request == 0) return;
  if (request & kRedrawClearFirst) d.clearMain();
  // A request posted by the MIDI thread between the load and this store is
  // lost; it costs at most one redraw.
  d.redrawRequest = 0;
  switch (o.activeScreen.load(std::memory_order_relaxed)) {
    case kScreenNameKeyboard:
      d.currentWindow = kNameKeyboardWindow;
      drawNameKeyboard(o);
      break;
    case kScreenKeypad:
      d.currentWindow = kKeypadWindow;
      drawNumberKeypad(o);
      break;
    case kScreenPanel:
      fullPanelRedraw(o);
      d.panelRedraw = 0;
      break;
    case kScreenVirtualKeyboards:
      if (o.virtualKeyboardMode == 1) {
        d.currentWindow = kVirtualKeyboardWindow;
        drawVirtualKeyboardKeys(o);
      }
      if (o.ranksWindowShown == 1) {
        d.currentWindow = kRanksWindow;
        drawOutputRanks(o);
        d.currentWindow = kVirtualKeyboardWindow;
      }
      break;
    case kScreenRanks:
      d.currentWindow = kRanksWindow;
      drawOutputRanks(o);
      break;
    default:
      break;
  }
}

void drawOutputRanks(Organ& o) {
  if (!o.ranks || !o.m_som) return;
  Display& d = *gDisplay;
  const bool forced = d.redrawRequest.load(std::memory_order_relaxed) == 1;
  for (int r = 0; r < o.rankCount; ++r) {
    const int y = 13 * r + 30;
    char label[48];
    std::snprintf(label, sizeof label, "%2d %s", r, o.ranks[r].rankName);
    d.setTextColour(kYellow);
    d.selectFont(0);
    d.setTextAlign(0);
    d.drawText(5, y, label);
    RankMask& m = o.m_som[r];
    const uint64_t mask = m.mask;
    if (!forced && mask == m.drawn) continue;
    m.drawn = mask;
    // A pipe per key.
    for (int i = 0; i < kKeysPerKeyboard; ++i) {
      const int x = 60 + 9 * i;
      // Active-low: a clear bit is a speaking pipe.
      d.selectFill((mask >> i) & 1 ? kRed : kGreen);
      // The cell stands on the row's baseline, 10 units high.
      d.fillRect(x, y - 10, x + 7, y);
      char number[4];
      std::snprintf(number, sizeof number, "%d", i + 1);
      d.drawText(x, y, number);
    }
  }
}

void drawVirtualKeyboardKeys(Organ& o) {
  if (!o.virtualKeyboardOrigins) return;
  Display& d = *gDisplay;
  const int count = o.keyboardCount < kKeyboardSlots ? o.keyboardCount : kKeyboardSlots;
  for (int k = 0; k < count; ++k) {
    const uint64_t mask = o.clav64in[k].load(std::memory_order_relaxed);
    if (mask == o.drawnKeys[k]) continue;
    const int x = o.virtualKeyboardOrigins[k].left;
    const int y = o.virtualKeyboardOrigins[k].top;
    char title[24];
    std::snprintf(title, sizeof title, k == o.keyboardCount - 1 ? "PEDALIER:%2d" : "CLAVIER:%2d", k);
    d.selectFont(10);
    d.setTextColour(kBlack);
    d.setTextAlign(0);
    d.drawText(5, y + 15, title);
    for (int i = 0; i < kKeysPerKeyboard; ++i) {
      // Active-low: a clear bit is a key held down.
      if (gVirtualKeyHooks.drawKey) gVirtualKeyHooks.drawKey(x, y, i, (mask >> i) & 1 ? kNaturalKeyColour[i % 12] : kKeyDownColour);
    }
    o.drawnKeys[k] = mask;
  }
}
