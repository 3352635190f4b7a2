// The hooks through which the lower layers reach the console: window
// events that change the console's state, message boxes, the waits' sounding,
// MIDI errors, the engine's requests beyond the organ, the recorder and the
// replay. Filled once by main's wiring (installConsoleHooks).
#include <cstdio>
#include <cstring>
#include <string>

#include "app/ActionCommands.h"
#include "app/Console.h"
#include "app/OrganLoading.h"
#include "gfx/Display.h"
#include "gfx/MessageBox.h"
#include "midi/MidiIo.h"
#include "midifile/MidiRecorder.h"
#include "midifile/Replay.h"
#include "organ/Engine.h"
#include "organ/Keypad.h"
#include "organ/Organ.h"
#include "organ/OrganMidi.h"
#include "organ/RelayBus.h"
#include "organ/ScreenRedraw.h"
#include "platform/Clock.h"
#include "platform/LoopWake.h"
#include "platform/Text.h"
#include "remote/Remote.h"
#include "vkeys/VirtualKeyboards.h"

Organ* gOrgan = nullptr;
Display* gDisplay = nullptr;
ConsoleEngine* gConsole = nullptr;

namespace {

// The hooks' context is the place that holds the running cycle's Organ:
// null between cycles.
Organ* organOf(void* context) { return *static_cast<Organ**>(context); }

void closeOnWindowClosed(void* context) {
  if (Organ* o = organOf(context)) closeOrgan(*o);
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

// A modal chooser scrolled with the turn: the console must not.
void wheelTaken(void* context) {
  if (Organ* o = organOf(context)) o->wheelEventPending = 0;
}

void endForMidiErrorOfOrgan(void* context) {
  if (Organ* o = organOf(context)) endForMidiError(*o);
}

// Presses in the recorder screen's other windows: the virtual keyboards,
// the name keyboard of RENOMMER, the monitor.
void recorderOtherPress(Organ& o) {
  Display& d = *gDisplay;
  const Press p = d.press();
  if (p.window == kMonitorWindow) monitorPress(d, p);
  if (p.window == kNameKeyboardWindow && o.nameEntryActive == 1) nameKeyboardPress(o, d, p);
  if (p.window != kVirtualKeyboardWindow || o.virtualKeyboardMode != 1) return;
  DrawingIn keyboards(d, kVirtualKeyboardWindow);
  touchVirtualKeyboards(o, d, p);
}

uint64_t loopClockUs() { return gDisplay ? gDisplay->ws->nowUs() : platform::steadyUs(); }
bool loopInputWaiting() { return platform::loopWakePending() || (gDisplay && gDisplay->ws->inputWaiting()); }
uint64_t loopClockMs() { return gDisplay ? gDisplay->ws->nowMs() : uint64_t{0}; }

// ---- The engine's hooks ----

void performance(void*, Organ& o) { performanceStep(o); }
uint64_t performanceDeadlineMs(void*) { return performanceDeadline(); }

// A script's "record" and "replay": what they did on standard error.
void scriptReplay(Organ& o, const Request& q) {
  switch (q.kind) {
    case RequestKind::RecordStart: recordStart(o); break;
    case RequestKind::RecordStop: {
      const std::string path = recordStop(o);
      if (path.empty())
        std::fprintf(stderr, "script, line %d: record stop: nothing recorded or the file could not be written\n",
                     q.line);
      else
        std::fprintf(stderr, "RECORDING %s\n", platform::toUtf8(path).c_str());
      break;
    }
    case RequestKind::ReplayPlay: {
      std::string message;
      if (!replayStart(o, std::string(q.text, strnlen(q.text, sizeof q.text)), &message))
        std::fprintf(stderr, "REPLAY %s\n", platform::toUtf8(message).c_str());
      break;
    }
    case RequestKind::ReplayPause: replayPause(o); break;
    case RequestKind::ReplayResume: replayResume(o); break;
    case RequestKind::ReplayRestart: replayRestart(o); break;
    case RequestKind::ReplayStop: replayStop(o); break;
    case RequestKind::ReplayTempo: replayTempo(q.a); break;
    default: break;
  }
}

void beyondOrgan(void*, Organ& o, RequestSource source, const Request& q) {
  if (source == kFromRemote) remoteRequest(o, q, loopClockMs());
  else if (source == kFromScript) scriptReplay(o, q);
}

void answered(void*, RequestSource source, const Request& q, int result) {
  if (source == kFromScript) reportScriptRequest(q, result);
}

// ---- The waits' sounding ----

void soundInWait(void*) { consoleEngineStep(); }

uint64_t waitDeadlineMs(void*, uint64_t nowMs) {
  if (!gConsole) return nowMs + 100;
  return engineDeadlineMs(gConsole->engine, nowMs);
}

}  // namespace

// The monitor's close button does what closing its window does.
void monitorPress(Display& d, const Press& p) {
  if (!gMidiIo || !hitTest(p, gMidiIo->monitorCloseButton.area)) return;
  d.dispatch(platform::Event{platform::EventType::Close, kMonitorWindow, 0, 0, 0});
}

void consoleEngineStep() {
  if (gConsole) engineStep(gConsole->engine);
}

void installConsoleHooks() {
  WindowHooks w;
  w.context = &gOrgan;
  w.mainWindowClosed = closeOnWindowClosed;
  w.windowClosed = closedWindow;
  w.pointerMoved = movedIn;
  w.wheelTurned = wheelTurned;
  w.wheelTaken = wheelTaken;
  gWindowHooks = w;
  // Every wait of the main thread keeps the organ sounding.
  gWaitHooks.context = nullptr;
  gWaitHooks.sound = soundInWait;
  gWaitHooks.deadlineMs = waitDeadlineMs;
  // Boxes go to the display of the running console, on the first screen.
  gMessageBoxHooks.context = &gDisplay;
  gMessageBoxHooks.show = [](void* context, std::string_view text, std::string_view caption) {
    Display* d = *static_cast<Display**>(context);
    if (d && d->ws) d->messageBox(text, caption);
    return d && d->ws;
  };
  gMidiHooks.context = &gOrgan;
  gMidiHooks.endForError = endForMidiErrorOfOrgan;
  gCloseOrgan = closeOrgan;
  gVirtualKeyHooks.drawKey = drawKey;
  gRecorderHooks.otherWindowPress = recorderOtherPress;
  gRecorderHooks.typedKeys = recorderTypedKeys;
  gActionHooks.commandDone = performanceCommandDone;
  gReplayHooks.nowMs = [] { return loopClockMs(); };
  gReplayHooks.logLine = appendLoadLogNote;
  if (gConsole) {
    EngineHooks& h = gConsole->engine.hooks;
    h.performance = performance;
    h.performanceDeadlineMs = performanceDeadlineMs;
    h.beyondOrgan = beyondOrgan;
    h.answered = answered;
    gConsole->midi.engine = &gConsole->engine;
    gRecorderHooks.engine = &gConsole->engine;
  }
}

void connectRelayBus(RelayBus& bus) {
  bus.hooks.nowUs = [](void*) { return loopClockUs(); };
  bus.hooks.inputWaiting = [](void*) { return loopInputWaiting(); };
}
