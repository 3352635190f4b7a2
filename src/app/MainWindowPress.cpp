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
  const bool onMenu = menuCovers(o);
  const int menu = menuHandler(o);
  if (menu == kCycleEnd || menu == kCycleRestart) return menu;
  if (menu == kMenuNotHandled && o.menuOpen == 1) {
    o.menuOpen = 0;
    d.redrawRequest = kRedrawFull;
  }
  if (onMenu || menu == kMenuHandled) return kPassContinue;
  touchKeyboardModeButton(o);
  if (o.panelActive == 1) {
    d.currentWindow = kMainWindow;
    touchExpression(o, p);
    touchStops(o, p);
    touchPistons(o, p);
    touchEnreg(o, p);
    touchEnvoi(o, p);
    touchCombinationName(o, p);
    touchCombinationNumber(o, p);
    touchCopy(o, p);
    touchPaste(o, p);
    touchRenvoi(o, p);
    touchBlockCancels(o, p);
    touchTBoxes(o, p);
    touchSensitif(o, p);
    touchIncr(o, p);
    touchDecr(o, p);
    touchTransposeUp(o, p);
    touchTransposeDown(o, p);
    touchPulseSliders(o, p);
    touchNoteOnMode(o, p);
    touchTacet(o, p);
    touchRemoteLine(o, p);
  }
  // These belong to the main window whatever it shows, and draw there even
  // when an entry window took the drawing target.
  d.currentWindow = kMainWindow;
  touchVolumeSlider(o, p);
  touchProgramUp(o, p);
  touchProgramDown(o, p);
  showDeviceLists(o);
  return kPassContinue;
}
