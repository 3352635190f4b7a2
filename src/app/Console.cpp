#include "app/Console.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "app/ActionCommands.h"
#include "app/Menu.h"
#include "app/OrganLoading.h"
#include "app/PortDriver.h"
#include "app/RemoteConsole.h"
#include "config/OptionsFile.h"
#include "gfx/Display.h"
#include "gfx/MessageBox.h"
#include "midi/MidiIo.h"
#include "midifile/MidiRecorder.h"
#include "midifile/Replay.h"
#include "organ/CombinationFile.h"
#include "organ/CommandBits.h"
#include "organ/Combinations.h"
#include "organ/Controls.h"
#include "organ/Keypad.h"
#include "organ/MidiReading.h"
#include "organ/Organ.h"
#include "organ/OrganMidi.h"
#include "organ/RelayBus.h"
#include "organ/Routing.h"
#include "organ/ScreenRedraw.h"
#include "platform/Clock.h"
#include "platform/LoopWake.h"
#include "platform/Text.h"
#include "vkeys/VirtualKeyboards.h"

Organ* gOrgan = nullptr;
Display* gDisplay = nullptr;

namespace {

constexpr int kStartPathSize = 256;
constexpr int kRemoteGeneralCancel = 2;
// The virtual keyboards window that V opens: its width, and its height
// beyond the keyboards' pitch (titles, the pedalboard's gap, the note shown).
constexpr int kVirtualKeyboardsWidth = 450;
constexpr int kVirtualKeyboardsExtra = 87;
constexpr int kKeyboardPitch = 37;
// The output ranks window: a row of 13 units per rank below a top margin.
constexpr int kRankRowPitch = 13;
constexpr int kRankRowsTop = 25;
constexpr int kRanksWindowTop = 100;

char gStartPath[kStartPathSize] = "Options.wri";

// The hooks' context is the place that holds the running cycle's Organ:
// null between cycles.
Organ* organOf(void* context) { return *static_cast<Organ**>(context); }

void saveOnClose(void* context) {
  if (Organ* o = organOf(context)) saveCombinationFile(*o);
}


// Back to the stop panel after a secondary window was closed.
void closedWindow(void* context, WindowId n) {
  Organ* o = organOf(context);
  if (!o) return;
  switch (n) {
    case kVirtualKeyboardWindow:
      o->virtualKeyboardMode = 0;
      break;
    case kNameKeyboardWindow:
      o->nameEntryActive = 0;
      break;
    case kMonitorWindow:
      o->inputMonitorActive = 0;
      break;
    case kKeypadWindow: case kRanksWindow: case kPlayerWindow: case kDeviceListWindow:
      break;
    default:
      return;
  }
  o->activeScreen = kScreenPanel;
  o->panelActive = 1;
  o->numberEntryActive = 0;
}

void movedIn(void* context, WindowId n) {
  Organ* o = organOf(context);
  if (!o) return;
  switch (n) {
    case kVirtualKeyboardWindow:
      o->activeScreen = kScreenVirtualKeyboards;
      break;
    case kNameKeyboardWindow:
      if (gDisplay->leftDown == 1)
        o->activeScreen = static_cast<ActiveScreen>(o->activeScreen | kScreenNameKeyboardDragged);
      break;
    case kRanksWindow: case kPlayerWindow:
      o->activeScreen = kScreenRanks;
      break;
    default:
      break;
  }
}

void wheelTurned(void* context) {
  if (Organ* o = organOf(context)) o->wheelEventPending = 1;
}

// A modal chooser scrolled with the turn: the combination wheel must not.
void wheelTaken(void* context) {
  if (Organ* o = organOf(context)) o->wheelEventPending = 0;
}

void endForMidiErrorOfOrgan(void* context) {
  if (Organ* o = organOf(context)) endForMidiError(*o);
}

// The monitor's close button does what closing its window does.
void monitorPress(Display& d, const Press& p) {
  if (!gMidiIo || !hitTest(p, gMidiIo->monitorCloseButton.area)) return;
  d.dispatch(platform::Event{platform::EventType::Close, kMonitorWindow, 0, 0, 0});
}

// Offers a consumed press to the handlers of the window that recorded it.
int pointerDispatch(Organ& o) {
  Display& d = *gDisplay;
  const Press p = d.press();
  touchDeviceLists(o, d, p);
  switch (p.window) {
    case kMainWindow: {
      int r = mainWindowPress(o);
      if (r == kCycleEnd || r == kCycleRestart) return r;
      break;
    }
    case kKeypadWindow:
      if (o.numberEntryActive == 1) numberKeypadPress(o, d, p);
      break;
    case kNameKeyboardWindow:
      if (o.nameEntryActive == 1) nameKeyboardPress(o, d, p);
      break;
    case kVirtualKeyboardWindow:
      if (o.virtualKeyboardMode == 1) {
        DrawingIn keyboards(d, kVirtualKeyboardWindow);
        touchVirtualKeyboards(o, d, p);
      }
      break;
    case kMonitorWindow:
      monitorPress(d, p);
      break;
    default:
      break;
  }
  return kPassContinue;
}

// While key contacts are read from the port, a key pressed on the console is
// seen within a millisecond, as when the loop polled without rest.
constexpr uint64_t kPortPollMs = 1;
// A MIDI keyboard plugged in is noticed within this time on a silent console.
constexpr uint64_t kDeviceCheckMs = 100;
// Console commands the dispatcher acts on (the reed call stays set, without
// action, and must not keep the loop awake).
constexpr uint32_t kCommandsActedOn = kCmdStoreCurrent | kCmdGeneralCancel | kCmdNextCombination |
                                      kCmdPreviousCombination | kCmdTacetFlash | kCmdRecallSelected |
                                      kCmdRecallPreset;

// Work the next pass must do at once, whatever the clock says: what a step
// of this pass left (a key typed after the key step, a redraw asked after the
// refresh) or what the MIDI thread posted.
bool passPending(const Organ& o) {
  const Display& d = *gDisplay;
  return o.quitRequested == 1 || o.wheelEventPending == 1 || d.leftPress == 1 || d.rightPress == 1 ||
         (o.redrawMarks != 0 && o.activeScreen != kScreenRecorder && o.activeScreen != kScreenPlayer) ||
         d.redrawRequest.load(std::memory_order_relaxed) != 0 ||
         d.panelRedraw.load(std::memory_order_relaxed) != 0 ||
         (o.pendingCommands.load(std::memory_order_relaxed) & kCommandsActedOn) != 0 || !d.keyBuffer.isEmpty() ||
         (gMidiIo && !gMidiIo->monitorRing.isEmpty()) || scriptActionsWaiting();
}

long centiseconds() {
  return static_cast<long>(gDisplay->ws->nowMs() / 10);
}

// The key contacts, the routing and the relay bus: one step of every pass,
// of the main loop and of the recorder screen's own loop. The performance's
// capture and replay see keys and stops as they stand before the pass
// routes them.
void soundingSteps(Organ& o, RelayBus& bus) {
  const bool port = relayPortUsable(bus);
  // What the MIDI thread handled up to here is routed by this pass: a wake
  // from now on is input the relay refresh must give way to.
  if (port && (o.outputFlags & kDriveRelayCards)) platform::takeLoopWake();
  if (port && (o.outputFlags & kReadPortInputs)) readPortInputs(bus, o);
  performanceStep(o);
  if (o.outputFlags & kDriveRelayCards) {
    routeKeys(o);
    sendRelayOutputs(bus, o);
  }
}

uint64_t loopClockUs() { return gDisplay ? gDisplay->ws->nowUs() : platform::steadyUs(); }
bool loopInputWaiting() { return platform::loopWakePending() || (gDisplay && gDisplay->ws->inputWaiting()); }

// Presses and typed keys that play the virtual keyboards.
void recorderOtherPress(Organ& o) {
  Display& d = *gDisplay;
  const Press p = d.press();
  if (p.window == kMonitorWindow) monitorPress(d, p);
  // The name keyboard, opened by the recordings' RENOMMER.
  if (p.window == kNameKeyboardWindow && o.nameEntryActive == 1) nameKeyboardPress(o, d, p);
  if (p.window != kVirtualKeyboardWindow || o.virtualKeyboardMode != 1) return;
  DrawingIn keyboards(d, kVirtualKeyboardWindow);
  touchVirtualKeyboards(o, d, p);
}

// V shows or hides the virtual keyboards over the deck, as on the panel, so
// that a console without a MIDI keyboard can record from the screen. The
// deck stays the active screen: the keyboards are drawn here, at once.
void recorderToggleVirtualKeyboards(Organ& o) {
  Display& d = *gDisplay;
  MidiRecorder& recorder = midiRecorder();
  if (o.virtualKeyboardMode != 1) {
    o.virtualKeyboardMode = 1;
    openVirtualKeyboardWindow(o, d, "CLAVIERS VIRTUELS", kVirtualKeyboardsWidth,
                              kKeyboardPitch * o.keyboardCount + kVirtualKeyboardsExtra);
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

}  // namespace

void redrawConsoleScreens() {
  if (!gOrgan) return;
  Display& d = *gDisplay;
  const bool whole = (d.panelRedraw & kRedrawScreen) != 0 || d.redrawRequest.load(std::memory_order_relaxed) != 0;
  screenRedraw(*gOrgan, d);
  drawRemoteLine(*gOrgan, whole);
}

void setConsoleTitle(Organ& o) {
  std::string title = W("Console d'orgue ") + o.organFilePath + " " + o.combinationFilePath;
  gDisplay->ws->setTitle(kMainWindow, title);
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
        openVirtualKeyboardWindow(o, d, "CLAVIERS VIRTUELS", kVirtualKeyboardsWidth,
                                  kKeyboardPitch * o.keyboardCount + kVirtualKeyboardsExtra);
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

uint64_t loopDeadline(const Organ& o, const RelayBus& bus, uint64_t nowMs) {
  uint64_t deadline = nowMs + kDeviceCheckMs;
  if (relayPortUsable(bus)) {
    if (o.outputFlags & kReadPortInputs) deadline = std::min(deadline, nowMs + kPortPollMs);
    // The first millisecond in which a rank falls due for its refresh.
    const uint64_t refreshUs = nextRelayRefreshUs(bus, o);
    if ((o.outputFlags & kDriveRelayCards) && refreshUs != ~uint64_t{0})
      deadline = std::clamp((refreshUs + 999) / 1000, nowMs, deadline);
  }
  const int64_t pulse = pulseDeadlineMs(o);
  if (pulse >= 0) deadline = std::clamp(static_cast<uint64_t>(pulse), nowMs, deadline);
  deadline = std::clamp(performanceDeadline(), nowMs, deadline);
  return deadline;
}

int mainLoopPass(Organ& o, RelayBus& bus) {
  Display& d = *gDisplay;
  if (o.quitRequested == 1) return kCycleEnd;
  showMonitorLine(o, d);
  if (o.wheelEventPending == 1) {
    wheelStep(o, d, d.wheelDelta);
    o.wheelEventPending = 0;
  }
  dispatchCommands(o, d);
  runScriptActions(o);
  remoteConsoleStep(o);
  if (d.rightPress == 1) waitForRegisterCommand(o, d);
  // A press held during a button's flash is handled now, in its turn.
  d.takeHeldPress();
  if (d.leftPress == 1) {
    d.leftPress = 0;
    int r = pointerDispatch(o);
    d.leftPress = 0;
    d.takeHeldPress();
    if (r != kPassContinue) return r;
  }
  // Keys latched on the screen are let go once they can no longer be played.
  if (o.virtualKeyboardMode != 1) releaseVirtualKeys(o);
  openMidiDevices(o, d);
  pulseStep(o, d, centiseconds());
  soundingSteps(o, bus);
  if (o.ranksWindowShown == 1) {
    DrawingIn ranks(d, kRanksWindow);
    drawOutputRanks(o, d);
  }
  d.refresh();
  bool took = d.pumpMessage(false);
  d.present();
  if (keyboardCommandStep(o) == 0) return kCycleEnd;
  d.ws->passCompleted();
  // Nothing left to do: give the core to the sampler until input comes (a
  // window event, a MIDI message) or the next thing falls due.
  if (!took && !passPending(o)) d.ws->waitForInput(loopDeadline(o, bus, d.ws->nowMs()));
  return kPassContinue;
}

int runCycle(Organ& o, RelayBus& bus, const char* path) {
  Display& d = *gDisplay;
  loadOrgan(o, path);
  // The port's base address is in the organ file: open it once that is read,
  // at every load (the port may have come back, or be another one now).
  openPortDriver(bus, static_cast<unsigned>(o.portBase));
  forgetRelayBusTiming(bus);
  enumerateMidiDevices(o, d);
  d.panelRedraw = kRedrawFull;
  resetInputKeys(o, false);
  // Repaint the whole main window.
  d.panelRedraw = kRedrawFull;
  setConsoleTitle(o);
  openMidiDevices(o, d);
  o.pendingCommands = kRemoteGeneralCancel;
  for (;;) {
    int r = mainLoopPass(o, bus);
    if (r != kPassContinue) return r;
  }
}

int runConsole(RelayBus& bus) {
  Display& d = *gDisplay;
  platform::copyBounded(gStartPath, "Options.wri");
  readOptionsFile(d);
  d.openMainWindow();
  std::unique_ptr<Organ> organ;
  for (;;) {
    // The MIDI input handler lets go of the old organ before it is destroyed.
    detachMidiOrgan();
    organ.reset();
    gOrgan = nullptr;
    organ = std::make_unique<Organ>();
    gOrgan = organ.get();
    platform::copyBounded(organ->organFilePath, gStartPath);
    int r = runCycle(*organ, bus, gStartPath);
    if (r != kCycleRestart) break;
    // The sampler keeps no note of a key that goes with this organ.
    releaseVirtualKeys(*organ);
    platform::copyBounded(gStartPath, organ->organFilePath);
  }
  // The last organ stays: the process ends with it.
  organ.release();
  return 0;
}

void installConsoleHooks() {
  WindowHooks w;
  w.context = &gOrgan;
  w.mainWindowClosed = saveOnClose;
  w.windowClosed = closedWindow;
  w.pointerMoved = movedIn;
  w.wheelTurned = wheelTurned;
  w.wheelTaken = wheelTaken;
  gWindowHooks = w;
  // Boxes go to the display of the running console, on the first screen.
  gMessageBoxHooks.context = &gDisplay;
  gMessageBoxHooks.show = [](void* context, std::string_view text, std::string_view caption) {
    Display* d = *static_cast<Display**>(context);
    if (d && d->ws) d->messageBox(text, caption);
    return d && d->ws;
  };
  gMidiHooks.context = &gOrgan;
  gMidiHooks.endForError = endForMidiErrorOfOrgan;
  gVirtualKeyHooks.drawKey = drawKey;
  gRecorderHooks.otherWindowPress = recorderOtherPress;
  gRecorderHooks.typedKeys = recorderTypedKeys;
  gActionHooks.commandDone = performanceCommandDone;
  gReplayHooks.nowMs = [] { return gDisplay ? gDisplay->ws->nowMs() : uint64_t{0}; };
  gReplayHooks.logLine = appendLoadLogNote;
}

void connectRelayBus(RelayBus& bus) {
  bus.hooks.nowUs = [](void*) { return loopClockUs(); };
  bus.hooks.inputWaiting = [](void*) { return loopInputWaiting(); };
  gRecorderHooks.context = &bus;
  gRecorderHooks.soundingSteps = [](void* context, Organ& o) { soundingSteps(o, *static_cast<RelayBus*>(context)); };
}
