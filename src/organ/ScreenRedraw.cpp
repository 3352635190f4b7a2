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

// A drawn keyboard's extent from its origin: 64 keys from a C, 30 units high.
constexpr int kKeyboardWidth = 335;
constexpr int kKeyboardHeight = 30;
constexpr int kKeyDownColour = kRed;
// Natural colour of each key of the octave from C: white and black keys.
constexpr int kNaturalKeyColour[12] = {15, 0, 15, 0, 15, 15, 0, 15, 0, 15, 0, 15};

void drawControl(Display& d, const Stop& button) { showButton(d, button, button.stateByte & kStopDrawn); }

// The menu's column: "Menu" alone while folded, every command unfolded.
void drawMenuButtons(Organ& o, Display& d) {
  const int count = o.menuButtonCount < kMenuButtons ? o.menuButtonCount : kMenuButtons;
  for (int i = 0; i < count && (i == 0 || o.menuOpen == 1); ++i) drawButton(d, o.menuButtons[i]);
}

}  // namespace

void fullPanelRedraw(Organ& o, Display& d) {
  DrawingIn main(d, kMainWindow);
  if (d.panelRedraw & kRedrawClearFirst) d.clearMain();
  if (MidiIo* io = gMidiIo) {
    drawButton(d, io->inStatusButton);
    drawButton(d, io->outStatusButton);
    io->inStatusShown = true;
    io->outStatusShown = true;
  }
  drawStopPanel(o, d);
  drawPistons(o, d);
  // ENREG is drawn twice in the panel's sequence. The second drawing changes
  // no pixel; it is kept so that the sequence stays the one it always was.
  drawControl(d, o.enregButton);
  drawControl(d, o.enregButton);
  showButton(d, o.envoiButton, o.envoiButton.stateByte != 0);
  drawControl(d, o.renvoiButton);
  if (o.blockRenvoiButtons) {
    for (int b = 0; b < o.blockCount; ++b) drawControl(d, o.blockRenvoiButtons[b]);
  }
  drawControl(d, o.incrButton);
  drawControl(d, o.decrButton);
  drawControl(d, o.copyButton);
  drawControl(d, o.pasteButton);
  drawButton(d, o.combinationFileButton);
  drawButton(d, o.expressionButton);
  drawMenuButtons(o, d);
  drawButton(d, o.combinationNumberButton);
  drawButton(d, o.combinationNameButton);
  drawButton(d, o.keyboardModeButton);
  o.noteOnModeButton.setLabel(o.noteOnInverse.load(std::memory_order_relaxed) == 1 ? "Mode_noteon inverse"
                                                                                  : "Mode_noteon normal");
  drawButton(d, o.noteOnModeButton);
  drawButton(d, o.transposeUpButton);
  drawButton(d, o.transposeDownButton);
  drawButton(d, o.transposeValueButton);
  drawButton(d, o.programButton);
  drawButton(d, o.programUpButton);
  drawButton(d, o.programDownButton);
  if (o.pulse) {
    drawSlider(d, o.pulse->periodSlider);
    drawSlider(d, o.pulse->ratioSlider);
  }
  drawImage(d, o.tacetOffImage);
  // SENSITIF is a control like the others: it must not vanish when a
  // piston or any full redraw clears the screen.
  drawControl(d, o.sensitifButton);
}

void drawMarked(Organ& o, Display& d) {
  const uint8_t marks = o.redrawMarks;
  if (marks == 0) return;
  // The recorder and the player own the screen: what changed waits for the panel.
  const ActiveScreen screen = o.activeScreen.load(std::memory_order_relaxed);
  if (screen == kScreenRecorder || screen == kScreenPlayer) return;
  o.redrawMarks = 0;
  // The unfolded menu lies over the panel: the whole panel is drawn again,
  // the menu over it.
  if (o.menuOpen == 1 && (marks & ~kMarkKeys) != 0) {
    d.panelRedraw = kRedrawScreen;
    return;
  }
  DrawingIn main(d, kMainWindow);
  if (marks & kMarkStops) drawChangedStops(o, d);
  if (marks & kMarkPistons) drawPistons(o, d);
  if (marks & kMarkCombination) {
    drawButton(d, o.combinationNumberButton);
    drawButton(d, o.combinationNameButton);
  }
  if (marks & kMarkTransposition) drawButton(d, o.transposeValueButton);
  if (marks & kMarkExpression) drawExpressionGauge(o, d);
  if (marks & kMarkControls) {
    showButton(d, o.envoiButton, o.envoiButton.stateByte != 0);
    drawControl(d, o.sensitifButton);
    drawButton(d, o.programButton);
    drawButton(d, o.noteOnModeButton);
  }
  if ((marks & kMarkKeys) && o.virtualKeyboardMode == 1) {
    DrawingIn keyboards(d, kVirtualKeyboardWindow);
    drawVirtualKeyboardKeys(o, d);
  }
}

void screenRedraw(Organ& o, Display& d) {
  drawScreen(o, d);
  drawMarked(o, d);
}

void drawScreen(Organ& o, Display& d) {
  if (d.panelRedraw & kRedrawScreen) {
    fullPanelRedraw(o, d);
    d.panelRedraw = 0;
    return;
  }
  const int request = d.redrawRequest.load(std::memory_order_relaxed);
  if (request == 0) return;
  if (request & kRedrawClearFirst) d.clearMain();
  // A request posted by the MIDI thread between the load and this store is
  // lost; it costs at most one redraw.
  d.redrawRequest = 0;
  const ActiveScreen screen = o.activeScreen.load(std::memory_order_relaxed);
  // The main window was just cleared: the panel comes back under whatever
  // window is active, or the screens stay black until the panel is asked for.
  if ((request & kRedrawClearFirst) && screen != kScreenPanel && screen != kScreenRecorder &&
      screen != kScreenPlayer) {
    fullPanelRedraw(o, d);
  }
  switch (screen) {
    case kScreenNameKeyboard: {
      DrawingIn keyboard(d, kNameKeyboardWindow);
      drawNameKeyboard(o, d);
      break;
    }
    case kScreenKeypad: {
      DrawingIn keypad(d, kKeypadWindow);
      drawNumberKeypad(o, d);
      break;
    }
    case kScreenPanel:
      fullPanelRedraw(o, d);
      d.panelRedraw = 0;
      break;
    case kScreenVirtualKeyboards:
      if (o.virtualKeyboardMode == 1) {
        DrawingIn keyboards(d, kVirtualKeyboardWindow);
        drawVirtualKeyboardKeys(o, d);
      }
      if (o.ranksWindowShown == 1) {
        DrawingIn ranks(d, kRanksWindow);
        drawOutputRanks(o, d);
      }
      break;
    case kScreenRanks: {
      DrawingIn ranks(d, kRanksWindow);
      drawOutputRanks(o, d);
      break;
    }
    default:
      break;
  }
}

void drawOutputRanks(Organ& o, Display& d) {
  if (!o.ranks || !o.m_som) return;
  const bool forced = d.redrawRequest.load(std::memory_order_relaxed) == 1;
  for (int r = 0; r < o.rankCount; ++r) {
    const int y = 13 * r + 30;
    char label[48];
    std::snprintf(label, sizeof label, "%2d %s", r, o.ranks[r].rankName);
    d.setTextColour(kYellow);
    d.selectFont(0);
    d.setTextAlign(0);
    // The name keeps left of the first cell.
    d.drawTextFitted(5, y, label, Rect{2, 58, y - 13, y + 2});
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
      d.drawTextFitted(x, y, number, Rect{x, x + 8, y - 12, y + 2});
    }
  }
}

void drawVirtualKeyboardKeys(Organ& o, Display& d) {
  if (!o.virtualKeyboardOrigins) return;
  const int count = o.keyboardCount < kKeyboardSlots ? o.keyboardCount : kKeyboardSlots;
  for (int k = 0; k < count; ++k) {
    const uint64_t mask = playedKeys(o, k);
    if (mask == o.drawnKeys[k]) continue;
    const int x = o.virtualKeyboardOrigins[k].left;
    const int y = o.virtualKeyboardOrigins[k].top;
    char title[24];
    std::snprintf(title, sizeof title, k == o.keyboardCount - 1 ? "PEDALIER:%2d" : "CLAVIER:%2d", k);
    d.selectFont(10);
    d.setTextColour(kBlack);
    d.setTextAlign(0);
    // The title keeps left of the keys, the keys keep the whole band: the
    // gaps between their outlines show the outline colour, not the window.
    d.selectFill(kGreen);
    d.fillRect(0, y, x - 1, y + kKeyboardHeight);
    d.drawTextFitted(2, y + 15, title, Rect{0, x - 2, y, y + kKeyboardHeight});
    d.selectFill(kDarkSlateGrey);
    d.fillRect(x, y, x + kKeyboardWidth, y + kKeyboardHeight);
    for (int i = 0; i < kKeysPerKeyboard; ++i) {
      // Active-low: a clear bit is a key held down.
      if (gVirtualKeyHooks.drawKey) gVirtualKeyHooks.drawKey(d, x, y, i, (mask >> i) & 1 ? kNaturalKeyColour[i % 12] : kKeyDownColour);
    }
    o.drawnKeys[k] = mask;
  }
}
