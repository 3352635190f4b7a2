// The typed-key commands: on the stop panel V (the virtual keyboards), D
// (the output ranks window), S (back to the standard panel), F (virtual
// keyboard mode 2), Esc (the end); on the recorder screen V over the deck.
// Every other key plays the virtual keyboards while they are shown.
#include <algorithm>

#include "app/Console.h"
#include "gfx/Display.h"
#include "midifile/MidiRecorder.h"
#include "app/Menu.h"
#include "organ/Organ.h"
#include "organ/ScreenRedraw.h"
#include "platform/Text.h"
#include "vkeys/VirtualKeyboards.h"

namespace {

// The virtual keyboards window that V opens: its width, and its height
// beyond the keyboards' pitch (titles, the pedalboard's gap, the note shown).
constexpr int kVirtualKeyboardsWidth = 450;
constexpr int kVirtualKeyboardsExtra = 87;
constexpr int kKeyboardPitch = 37;
// The output ranks window: a row of 13 units per rank below a top margin.
constexpr int kRankRowPitch = 13;
constexpr int kRankRowsTop = 25;
constexpr int kRanksWindowTop = 100;

void openKeyboards(Organ& o, Display& d) {
  openVirtualKeyboardWindow(o, d, "CLAVIERS VIRTUELS", kVirtualKeyboardsWidth,
                            kKeyboardPitch * o.keyboardCount + kVirtualKeyboardsExtra);
}

// V shows or hides the virtual keyboards over the deck, as on the panel, so
// that a console without a MIDI keyboard can record from the screen. The
// deck stays the active screen: the keyboards are drawn here, at once.
void recorderToggleVirtualKeyboards(Organ& o) {
  Display& d = *gDisplay;
  MidiRecorder& recorder = midiRecorder();
  if (o.virtualKeyboardMode != 1) {
    o.virtualKeyboardMode = 1;
    openKeyboards(o, d);
    d.showWindow(kVirtualKeyboardWindow, platform::ShowMode::Normal);
    DrawingIn keyboards(d, kVirtualKeyboardWindow);
    drawVirtualKeyboardKeys(o, d);
    recorder.keyboardSourceButton.setLabel("clavier virtuel");
  } else {
    o.virtualKeyboardMode = 0;
    d.showWindow(kVirtualKeyboardWindow, platform::ShowMode::Hidden);
    releaseVirtualKeys(o);
    recorder.keyboardSourceButton.setLabel(W("clavier réel"));
  }
  DrawingIn main(d, kMainWindow);
  drawButton(d, recorder.keyboardSourceButton);
}

}  // namespace

void recorderTypedKeys(Organ& o) {
  Display& d = *gDisplay;
  if (!d.keyAvailable()) return;
  const int key = d.readKey();
  if (key == kKeyV) {
    recorderToggleVirtualKeyboards(o);
    return;
  }
  if (o.virtualKeyboardMode != 1) return;
  DrawingIn keyboards(d, kVirtualKeyboardWindow);
  typedVirtualKey(o, d, key);
}

int keyboardCommandStep(Organ& o) {
  Display& d = *gDisplay;
  if (!d.keyAvailable()) return 1;
  d.lastKeyDown = d.readKey();
  switch (d.lastKeyDown) {
    case kKeyEsc:
      closeOrgan(o);
      showFarewellScreen(o);
      return 0;
    case kKeyV: {
      uint8_t m = o.virtualKeyboardMode;
      o.virtualKeyboardMode = static_cast<uint8_t>(1 - m);
      if (m == 0) {
        openKeyboards(o, d);
        o.activeScreen = kScreenVirtualKeyboards;
        d.showWindow(kMainWindow, platform::ShowMode::Maximised);
        d.showWindow(kVirtualKeyboardWindow, platform::ShowMode::Normal);
        d.redrawRequest = kRedrawScreen;
      } else {
        o.activeScreen = kScreenPanel;
        o.panelActive = 1;
        d.redrawRequest = kRedrawFull;
        d.showWindow(kVirtualKeyboardWindow, platform::ShowMode::Hidden);
      }
      break;
    }
    case kKeyD: {
      uint8_t r = o.ranksWindowShown;
      o.ranksWindowShown = static_cast<uint8_t>(1 - r);
      if (r == 0) {
        // Every rank has its row: the window grows down to the screen's
        // bottom, and up from there when it must.
        const int rows = std::max(o.rankCount, 1);
        const int height = std::min(kRankRowPitch * rows + kRankRowsTop, d.logicalHeight);
        const int top = std::clamp(d.logicalHeight - height, 0, kRanksWindowTop);
        d.openWindow(kRanksWindow, "REGISTRES REELS", 0, top, d.logicalWidth, height, kDarkSlateGrey);
        d.showWindow(kMainWindow, platform::ShowMode::Maximised);
        d.showWindow(kRanksWindow, platform::ShowMode::Normal);
        o.activeScreen = kScreenRanks;
      } else {
        d.showWindow(kMainWindow, platform::ShowMode::Maximised);
        d.showWindow(kRanksWindow, platform::ShowMode::Hidden);
        o.activeScreen = kScreenPanel;
      }
      d.redrawRequest = kRedrawScreen;
      break;
    }
    case kKeyS:
      o.activeScreen = kScreenPanel;
      o.ranksWindowShown = 0;
      o.virtualKeyboardMode = 0;
      o.keyboardModeButton.setLabel(W("Clavier Réel"));
      d.clearMain();
      d.redrawRequest = kRedrawScreen;
      break;
    case kKeyF:
      o.virtualKeyboardMode = o.virtualKeyboardMode == 0 ? 2 : 0;
      d.clearMain();
      d.redrawRequest = kRedrawScreen;
      break;
    default:
      break;
  }
  if (o.virtualKeyboardMode == 1) {
    DrawingIn keyboards(d, kVirtualKeyboardWindow);
    typedVirtualKey(o, d, d.lastKeyDown);
  }
  return 1;
}
