#include "app/Console.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "app/Menu.h"
#include "app/OrganLoading.h"
#include "app/PortDriver.h"
#include "config/OptionsFile.h"
#include "gfx/Display.h"
#include "midi/MidiIo.h"
#include "organ/CombinationFile.h"
#include "organ/Combinations.h"
#include "organ/Controls.h"
#include "organ/Keypad.h"
#include "organ/MidiReading.h"
#include "organ/Organ.h"
#include "organ/OrganMidi.h"
#include "organ/RelayBus.h"
#include "organ/Routing.h"
#include "organ/ScreenRedraw.h"
#include "platform/Text.h"
#include "vkeys/VirtualKeyboards.h"

namespace {

constexpr int kStartPathSize = 256;
constexpr int kKeyEsc = 27;
constexpr int kKeyV = 86;
constexpr int kKeyD = 68;
constexpr int kKeyS = 83;
constexpr int kKeyF = 70;
constexpr int kRemoteGeneralCancel = 2;

char gStartPath[kStartPathSize] = "Options.wri";

void saveOnClose() {
  if (gOrgan) saveCombinationFile(*gOrgan);
}


// Back to the stop panel after a secondary window was closed.
void closedWindow(int n) {
  Organ* o = gOrgan;
  if (!o) return;
  switch (n) {
    case 1:
      o->virtualKeyboardMode = 0;
      break;
    case 3:
      o->nameEntryActive = 0;
      break;
    case 4:
      o->inputMonitorActive = 0;
      break;
    case 2: case 5: case 7: case 8:
      break;
    default:
      return;
  }
  o->activeScreen = kScreenPanel;
  o->panelActive = 1;
  o->numberEntryActive = 0;
}

void movedIn(int n) {
  Organ* o = gOrgan;
  if (!o) return;
  switch (n) {
    case 1:
      o->activeScreen = kScreenVirtualKeyboards;
      break;
    case 3:
      if (gDisplay->leftDown == 1) o->activeScreen = o->activeScreen | kScreenNameKeyboardDragged;
      break;
    case 5: case 7:
      o->activeScreen = kScreenRanks;
      break;
    default:
      break;
  }
}

void wheelTurned() {
  if (gOrgan) gOrgan->wheelEventPending = 1;
}

// A modal chooser scrolled with the turn: the combination wheel must not.
void wheelTaken() {
  if (gOrgan) gOrgan->wheelEventPending = 0;
}

void endForMidiErrorOfOrgan() {
  if (gOrgan) endForMidiError(*gOrgan);
}

// Offers a consumed press to the handlers of the window that recorded it.
int pointerDispatch(Organ& o) {
  Display& d = *gDisplay;
  touchDeviceLists(o);
  switch (d.eventWindow) {
    case 0: {
      int r = mainWindowPress(o);
      if (r == kCycleEnd || r == kCycleRestart) return r;
      break;
    }
    case 2:
      if (o.numberEntryActive == 1) numberKeypadPress(o);
      break;
    case 3:
      if (o.nameEntryActive == 1) nameKeyboardPress(o);
      break;
    case 1:
      if (o.virtualKeyboardMode == 1) {
        d.currentWindow = 1;
        touchVirtualKeyboards(o);
      }
      break;
    default:
      break;
  }
  return kPassContinue;
}

long centiseconds() {
  return static_cast<long>(gDisplay->ws->nowMs() / 10);
}

}  // namespace

void redrawConsoleScreens() {
  if (gOrgan) screenRedraw(*gOrgan);
}

void setConsoleTitle(Organ& o) {
  std::string title = W("Console d'orgue ") + o.organFilePath + " " + o.combinationFilePath;
  gDisplay->ws->setTitle(0, title);
}

int keyboardCommandStep(Organ& o) {
  Display& d = *gDisplay;
  if (!d.keyAvailable()) return 1;
  d.lastKeyDown = d.readKey();
  switch (d.lastKeyDown) {
    case kKeyEsc:
      saveCombinationFile(o);
      showFarewellScreen(o);
      return 0;
    case kKeyV: {
      uint8_t m = o.virtualKeyboardMode;
      o.virtualKeyboardMode = static_cast<uint8_t>(1 - m);
      if (m == 0) {
        d.currentWindow = 1;
        d.openWindow(1, "CLAVIERS VIRTUELS", 0, 200, 450, 37 * o.keyboardCount + 87, kGreen);
        o.activeScreen = kScreenVirtualKeyboards;
        d.showWindow(0, platform::ShowMode::Maximised);
        d.showWindow(1, platform::ShowMode::Normal);
        d.redrawRequest = 1;
      } else {
        d.currentWindow = 0;
        o.activeScreen = kScreenPanel;
        o.panelActive = 1;
        d.redrawRequest = 3;
        d.showWindow(1, platform::ShowMode::Hidden);
      }
      break;
    }
    case kKeyD: {
      uint8_t r = o.ranksWindowShown;
      o.ranksWindowShown = static_cast<uint8_t>(1 - r);
      if (r == 0) {
        d.openWindow(5, "REGISTRES REELS", 0, 100, 640, 200, kDarkSlateGrey);
        d.showWindow(0, platform::ShowMode::Maximised);
        d.showWindow(5, platform::ShowMode::Normal);
        o.activeScreen = kScreenRanks;
        d.currentWindow = 0;
      } else {
        d.showWindow(0, platform::ShowMode::Maximised);
        d.showWindow(5, platform::ShowMode::Hidden);
        o.activeScreen = kScreenPanel;
      }
      d.redrawRequest = 1;
      break;
    }
    case kKeyS:
      o.activeScreen = kScreenPanel;
      o.ranksWindowShown = 0;
      o.virtualKeyboardMode = 0;
      o.keyboardModeButton.setLabel(W("Clavier Réel"));
      d.clearMain();
      d.redrawRequest = 1;
      break;
    case kKeyF:
      o.virtualKeyboardMode = o.virtualKeyboardMode == 0 ? 2 : 0;
      d.clearMain();
      d.redrawRequest = 1;
      break;
    default:
      break;
  }
  if (o.virtualKeyboardMode == 1) {
    d.currentWindow = 1;
    typedVirtualKey(o, d.lastKeyDown);
  }
  return 1;
}

int mainLoopPass(Organ& o) {
  Display& d = *gDisplay;
  if (o.quitRequested == 1) return kCycleEnd;
  showMonitorLine(o);
  if (o.wheelEventPending == 1) {
    wheelStep(o, d.wheelDelta);
    o.wheelEventPending = 0;
  }
  dispatchCommands(o);
  if (d.rightPress == 1) waitForRegisterCommand(o);
  // A press held during a button's flash is handled now, in its turn.
  d.takeHeldPress();
  if (d.leftPress == 1) {
    d.leftPress = 0;
    int r = pointerDispatch(o);
    d.leftPress = 0;
    d.takeHeldPress();
    if (r != kPassContinue) return r;
  }
  openMidiDevices(o);
  pulseStep(o, centiseconds());
  if (!gPortUnavailable && (o.outputFlags & kReadPortInputs)) readPortInputs(o);
  if (o.outputFlags & kDriveRelayCards) {
    routeKeys(o);
    if (!gPortUnavailable) sendRelayOutputs(o);
  }
  if (o.ranksWindowShown == 1) {
    d.currentWindow = 5;
    drawOutputRanks(o);
  }
  d.refresh();
  bool took = d.pumpMessage(false);
  d.present();
  if (keyboardCommandStep(o) == 0) return kCycleEnd;
  d.ws->passCompleted();
  // Nothing happened: give the core to the sampler for up to 1 ms.
  if (!took && d.leftPress == 0 && d.rightPress == 0) d.ws->idleWait(1);
  return kPassContinue;
}

int runCycle(Organ& o, const char* path) {
  Display& d = *gDisplay;
  loadOrgan(o, path);
  // The port's base address is in the organ file: open it once that is read.
  if (!openPortDriver(static_cast<unsigned>(o.portBase))) gPortUnavailable = true;
  enumerateMidiDevices(o);
  d.panelRedraw = 3;
  resetInputKeys(o, false);
  // Repaint the whole main window.
  d.panelRedraw = 3;
  setConsoleTitle(o);
  openMidiDevices(o);
  o.pendingCommands = kRemoteGeneralCancel;
  for (;;) {
    int r = mainLoopPass(o);
    if (r != kPassContinue) return r;
  }
}

int runConsole() {
  Display& d = *gDisplay;
  platform::copyBounded(gStartPath, "Options.wri");
  readOptionsFile(d);
  d.openMainWindow();
  d.instance = &d;
  std::unique_ptr<Organ> organ;
  for (;;) {
    // The MIDI input handler lets go of the old organ before it is destroyed.
    detachMidiOrgan();
    organ.reset();
    gOrgan = nullptr;
    organ = std::make_unique<Organ>();
    gOrgan = organ.get();
    platform::copyBounded(organ->organFilePath, gStartPath);
    int r = runCycle(*organ, gStartPath);
    if (r != kCycleRestart) break;
    platform::copyBounded(gStartPath, organ->organFilePath);
  }
  // The last organ stays: the process ends with it.
  organ.release();
  return 0;
}

void installConsoleHooks() {
  WindowHooks w;
  w.mainWindowClosed = saveOnClose;
  w.windowClosed = closedWindow;
  w.pointerMoved = movedIn;
  w.wheelTurned = wheelTurned;
  w.wheelTaken = wheelTaken;
  gWindowHooks = w;
  gMidiHooks.endForError = endForMidiErrorOfOrgan;
  gVirtualKeyHooks.drawKey = drawKey;
}
