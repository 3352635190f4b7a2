// A press in the main window, offered to its handlers in a fixed order: the
// menu first (it lies over the panel when unfolded), then, while the stop
// panel takes presses, every control of the panel, then the controls that
// act whatever screen is shown. Each handler acts only when the press lies
// on its own button, so the order decides only what happens first.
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
}  // namespace

int mainWindowPress(Organ& o) {
  Display& d = *gDisplay;
  const int menu = menuHandler(o);
  if (menu == kCycleEnd || menu == kCycleRestart) return menu;
  if (menu == kMenuNotHandled && o.menuOpen == 1) {
    o.menuOpen = 0;
    d.redrawRequest = kRedrawFull;
  }
  touchKeyboardModeButton(o);
  if (o.panelActive == 1) {
    d.currentWindow = kMainWindow;
    touchExpression(o);
    touchStops(o);
    touchPistons(o);
    touchEnreg(o);
    touchEnvoi(o);
    touchCombinationName(o);
    touchCombinationNumber(o);
    touchCopy(o);
    touchPaste(o);
    touchRenvoi(o);
    touchBlockCancels(o);
    touchTBoxes(o);
    touchSensitif(o);
    touchIncr(o);
    touchDecr(o);
    touchTransposeUp(o);
    touchTransposeDown(o);
    touchPulseSliders(o);
    touchNoteOnMode(o);
    touchTacet(o);
    touchRemoteLine(o);
  }
  // These belong to the main window whatever it shows, and draw there even
  // when an entry window took the drawing target.
  d.currentWindow = kMainWindow;
  touchVolumeSlider(o);
  touchProgramUp(o);
  touchProgramDown(o);
  showDeviceLists(o);
  return kPassContinue;
}
