// The main loop and the cycles of the console: an organ loaded, its passes
// until the organist ends or opens another organ, then its close.
#include <algorithm>
#include <memory>
#include <string>

#include "app/Console.h"
#include "app/Menu.h"
#include "app/OrganLoading.h"
#include "app/PortDriver.h"
#include "app/RemoteConsole.h"
#include "config/OptionsFile.h"
#include "gfx/Display.h"
#include "midi/MidiIo.h"
#include "midifile/Replay.h"
#include "organ/CombinationFile.h"
#include "organ/Combinations.h"
#include "organ/Controls.h"
#include "organ/Keypad.h"
#include "organ/Lights.h"
#include "organ/Organ.h"
#include "organ/OrganMidi.h"
#include "organ/RelayBus.h"
#include "organ/Routing.h"
#include "organ/ScreenRedraw.h"
#include "organ/StopPanel.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "vkeys/VirtualKeyboards.h"

namespace {

constexpr int kStartPathSize = 256;
// A MIDI keyboard plugged in is noticed within this time on a silent console.
constexpr uint64_t kDeviceCheckMs = 100;
// RENVOI lights this long at the start of every cycle, as when the board
// asks for it.
constexpr int kStartCancelLightMs = 200;

char gStartPath[kStartPathSize] = "Options.wri";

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

// Work the next pass must do at once, whatever the clock says: what a step
// of this pass left (a key typed after the key step, a redraw asked after the
// refresh) or what another thread posted.
bool passPending(const Organ& o) {
  const Display& d = *gDisplay;
  return o.quitRequested == 1 || o.wheelEventPending == 1 || d.leftPress == 1 || d.rightPress == 1 ||
         (o.redrawMarks != 0 && o.activeScreen != kScreenRecorder && o.activeScreen != kScreenPlayer) ||
         o.screenRedrawWanted != 0 || d.redrawRequest.load(std::memory_order_relaxed) != 0 ||
         d.panelRedraw.load(std::memory_order_relaxed) != 0 || !d.keyBuffer.isEmpty() ||
         (gMidiIo && !gMidiIo->monitorRing.isEmpty()) || (gConsole && requestsWaiting(gConsole->engine));
}

long centiseconds() { return static_cast<long>(gDisplay->ws->nowMs() / 10); }

// What the engine's requests left for the screen.
void showRequested(Organ& o, Display& d) {
  if (o.screenRedrawWanted) {
    o.screenRedrawWanted = 0;
    d.redrawRequest = kRedrawScreen;
    d.panelRedraw = kRedrawScreen;
  }
  showLights(o, d, d.ws->nowMs());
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

void closeOrgan(Organ& o) {
  if (o.closed) return;
  o.closed = 1;
  // The organ's files are where they were read: a chooser that opened
  // another organ has moved the current folder to that one's.
  const std::string here = platform::currentFolder();
  auto enter = [&](const char* folder) { return folder[0] != '\0' && platform::enterFolder(folder); };
  // What the organist played is kept: a recording running is stored.
  enter(o.organFolder);
  if (recordRunning()) recordStop(o);
  replayStop(o);
  // The sampler keeps no note of a key that goes with this organ.
  releaseVirtualKeys(o);
  enter(o.combinationFolder);
  saveCombinationFile(o);
  platform::enterFolder(here);
}

uint64_t loopDeadline(const Organ& o, const RelayBus& bus, uint64_t nowMs) {
  uint64_t deadline = std::min(nowMs + kDeviceCheckMs, soundingDeadlineMs(bus, o, nowMs));
  const int64_t pulse = pulseDeadlineMs(o);
  if (pulse >= 0) deadline = std::clamp(static_cast<uint64_t>(pulse), nowMs, deadline);
  deadline = std::clamp(performanceDeadline(), nowMs, deadline);
  deadline = std::clamp(lightsDeadlineMs(o, nowMs), nowMs, deadline);
  return deadline;
}

int mainLoopPass(Organ& o, RelayBus& bus) {
  Display& d = *gDisplay;
  ConsoleEngine& c = *gConsole;
  c.engine.bus = &bus;
  if (o.quitRequested == 1) return kCycleEnd;
  showMonitorLine(o, d, c.midi);
  if (o.wheelEventPending == 1) {
    wheelStep(o, d, d.wheelDelta);
    o.wheelEventPending = 0;
  }
  // The other threads' and the script's requests, in their turn.
  drainRequests(c.engine, o);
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
  openMidiDevices(o, d, c.midi);
  pulseStep(o, d, centiseconds());
  engineStep(c.engine);
  showRequested(o, d);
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
  ConsoleEngine& c = *gConsole;
  platform::copyBounded(o.organFolder, platform::currentFolder());
  platform::copyBounded(o.combinationFolder, o.organFolder);
  loadOrgan(o, path);
  // The port's base address is in the organ file: open it once that is read,
  // at every load (the port may have come back, or be another one now).
  openPortDriver(bus, static_cast<unsigned>(o.portBase));
  forgetRelayBusTiming(bus);
  enumerateMidiDevices(o, d, c.midi);
  resetInputKeys(o, false);
  // Repaint the whole main window.
  d.panelRedraw = kRedrawFull;
  setConsoleTitle(o);
  openMidiDevices(o, d, c.midi);
  // From here every pass and every wait sound this organ on this bus.
  c.engine.bus = &bus;
  c.engine.organ = &o;
  // The console starts with every stop cancelled, RENVOI lit.
  actionGeneralCancel(o);
  lightButton(o, o.renvoiButton, kStartCancelLightMs);
  for (;;) {
    int r = mainLoopPass(o, bus);
    if (r != kPassContinue) return r;
  }
}

int runConsole(RelayBus& bus) {
  Display& d = *gDisplay;
  ConsoleEngine& c = *gConsole;
  platform::copyBounded(gStartPath, "Options.wri");
  readOptionsFile(d);
  d.openMainWindow();
  std::unique_ptr<Organ> organ;
  for (;;) {
    // The engine and the MIDI input's handler let go of the old organ before
    // it is destroyed; what the board asked of it goes with it.
    c.engine.organ = nullptr;
    detachMidiOrgan(c.midi);
    c.engine.rings[kFromMidi].clear();
    organ.reset();
    gOrgan = nullptr;
    organ = std::make_unique<Organ>();
    gOrgan = organ.get();
    platform::copyBounded(organ->organFilePath, gStartPath);
    int r = runCycle(*organ, bus, gStartPath);
    // Every end of a cycle, whatever ended it.
    closeOrgan(*organ);
    if (r != kCycleRestart) break;
    platform::copyBounded(gStartPath, organ->organFilePath);
  }
  // The last organ stays: the process ends with it.
  organ.release();
  return 0;
}
