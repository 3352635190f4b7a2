// A press in the main window, offered to its handlers in a fixed order: the
// menu first (it lies over the panel when unfolded), then, while the stop
// panel takes presses, every control of the panel, then the controls that
// act whatever screen is shown. A press on the menu, folded or not, is the
// menu's alone: the stop drawn under an item must not change with it.
#include "app/Console.h"
#include "app/Menu.h"
#include "app/RemoteConsole.h"
#include "gfx/Display.h"
#include "midi/MidiIo.h"
#include "organ/Combinations.h"
#include "organ/Controls.h"
#include "organ/Keypad.h"
#include "organ/Organ.h"
#include "organ/OrganMidi.h"
#include "organ/Routing.h"
#include "organ/StopPanel.h"

namespace {
constexpr int kMenuNotHandled = -1;
constexpr int kMenuHandled = 1;
}  // namespace

int mainWindowPress(Organ& o) {
  Display& d = *gDisplay;
  const Press p = d.press();
  const bool onMenu = menuCovers(o, p);
  const int menu = menuHandler(o, p);
  if (menu == kCycleEnd || menu == kCycleRestart) return menu;
  if (menu == kMenuNotHandled && o.menuOpen == 1) {
    o.menuOpen = 0;
    d.redrawRequest = kRedrawFull;
  }
  if (onMenu || menu == kMenuHandled) return kPassContinue;
  touchKeyboardModeButton(o, p);
  // The panel's controls draw in the main window, and so do the ones below
  // that act whatever it shows.
  DrawingIn main(d, kMainWindow);
  if (o.panelActive == 1) {
    touchExpression(o, p);
    touchStops(o, d, p);
    touchPistons(o, d, p);
    touchEnreg(o, d, p);
    touchEnvoi(o, d, p);
    touchCombinationName(o, d, p);
    touchCombinationNumber(o, d, p);
    touchCopy(o, d, p);
    touchPaste(o, d, p);
    touchRenvoi(o, d, p);
    touchBlockCancels(o, d, p);
    touchTBoxes(o, p);
    touchSensitif(o, p);
    touchIncr(o, d, p);
    touchDecr(o, d, p);
    touchTransposeUp(o, d, p);
    touchTransposeDown(o, d, p);
    touchPulseSliders(o, d, p);
    touchNoteOnMode(o, p);
    touchTacet(o, p);
    touchRemoteLine(o, p);
  }
  touchVolumeSlider(o, d, p);
  touchProgramUp(o, p);
  touchProgramDown(o, p);
  showDeviceLists(o, d, p);
  return kPassContinue;
}
