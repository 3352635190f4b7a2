/*
 * Ties an organ to its MIDI devices: labels one button per device found, opens the input and
 * output the organ names, and acts on faults and power-off requests left in the Organ. The
 * main-loop steps reach the device layer through gMidiIo and return early while it is null.
 * Enumeration comes first, because it attaches the reader to the organ and fills the labels; each
 * later pass of showMonitorLine then serves the waiting requests. Paths that end the program close
 * the organ beforehand.
 */
#include "organ/OrganMidi.h"

#include <cstdio>
#include <span>

#include "gfx/Display.h"
#include "gfx/MessageBox.h"
#include "midi/MidiIo.h"
#include "midi/MidiLog.h"
#include "organ/Actions.h"
#include "organ/CombinationFile.h"
#include "organ/MidiReading.h"
#include "organ/Organ.h"
#include "organ/Requests.h"
#include "organ/Routing.h"
#include "platform/Process.h"
#include "platform/Text.h"

namespace {

constexpr int kListX = 5, kListY = 200, kListWidth = 400, kListHeight = 150;

// The computer's power-off, started without a shell.
const char* const kShutdownCommand[] = {"systemctl", "poweroff"};

// Button i takes the name of device i, so a device number such as inDevice also serves as the
// index of the button to light.
void labelInputButtons(MidiIo& io, Organ& o) {
  for (int i = 0; i < io.inDeviceCount; ++i) o.midiInputButtons[i].setLabel(io.inDeviceNames[i]);
}

void labelOutputButtons(MidiIo& io, Organ& o) {
  for (int i = 0; i < io.outDeviceCount; ++i) o.midiOutputButtons[i].setLabel(io.outDeviceNames[i]);
}

// The buttons of the devices found, one per device.
std::span<Button> inputList(const MidiIo& io, Organ& o) {
  // The device count must not exceed the buttons the organ holds: first() does not allow a longer
  // span.
  return std::span(o.midiInputButtons).first(io.inDeviceCount);
}

std::span<Button> outputList(const MidiIo& io, Organ& o) {
  return std::span(o.midiOutputButtons).first(io.outDeviceCount);
}

// Lights the button at index selected and puts out the others; an index outside the list, such as
// -1, leaves them all unlit.
void drawList(Display& d, std::span<Button> buttons, int selected) {
  for (int i = 0; i < static_cast<int>(buttons.size()); ++i) {
    buttons[i].state = i == selected ? 1 : 0;
    drawButton(d, buttons[i]);
  }
}

int touchList(Display& d, std::span<Button> buttons, const Press& p) {
  if (p.window != kDeviceListWindow) return 0;
  for (int i = 0; i < static_cast<int>(buttons.size()); ++i) {
    if (!hitTest(p, buttons[i].area)) continue;
    DrawingIn list(d, kDeviceListWindow);
    // Only the highlight moves: the devices in use stay the same.
    drawList(d, buttons, i);
    return 1;
  }
  return 0;
}

// Without the console's own close (tests), the combinations are kept.
void closeThisOrgan(Organ& organ) {
  if (gCloseOrgan) gCloseOrgan(organ);
  else saveCombinationFile(organ);
}

}  // namespace

void (*gCloseOrgan)(Organ& organ) = nullptr;

// Returns to its caller after raising the flag, so the statements that follow the call still run.
void endForMidiError(Organ& organ) {
  closeThisOrgan(organ);
  organ.quitRequested.store(1);
}

int showDeviceLists(Organ& o, Display& d, const Press& p) {
  MidiIo* io = gMidiIo;
  if (!io) return 0;
  if (!hitTest(p, io->inStatusButton.area) && !hitTest(p, io->outStatusButton.area)) return 0;
  // Devices are looked up again at each opening, and relabelled before drawing, so that names and
  // counts agree.
  io->enumerateInputs();
  labelInputButtons(*io, o);
  io->enumerateOutputs();
  labelOutputButtons(*io, o);
  d.openWindow(kDeviceListWindow, "MIDI DEVICES IN OUT", kListX, kListY, kListWidth, kListHeight, kGreen);
  DrawingIn list(d, kDeviceListWindow);
  drawList(d, inputList(*io, o), io->inDevice);
  drawList(d, outputList(*io, o), io->outDevice);
  return 1;
}

int touchInputList(MidiIo& io, Organ& o, Display& d, const Press& p) { return touchList(d, inputList(io, o), p); }

int touchOutputList(MidiIo& io, Organ& o, Display& d, const Press& p) { return touchList(d, outputList(io, o), p); }

void serviceMidiThread(MidiIo& io, MidiReader& reader, Organ& o, Display&) {
  if (const uint8_t fault = o.midiFault.kind) {
    if (fault == kFaultSendFailed) {
      showSendFailedBox();
      // The exchange takes the waiting box and leaves kNoSendBox in one step, so a box stored
      // meanwhile is not overwritten unseen.
      showSendBox(io.failedSendBox.exchange(kNoSendBox));
    } else {
      char text[128];
      std::snprintf(text, sizeof text, W("Canal en entrée %d > nombre de claviers vérifiez NBCLAV %d").c_str(),
                    o.midiFault.channel, o.midiFault.keyboards);
      showMessageBox(text, fault == kFaultNoteOnBeyondKeyboards ? "***Erreur MIDI NoteOn" : "***Erreur MIDI NoteOff");
    }
    endForMidiError(o);
    // Cleared before the reader is told: a fault recorded after midiFaultHandled cannot be wiped
    // by this reset.
    o.midiFault = MidiFaultWaiting{};
    midiFaultHandled(reader);
  }
  if (o.shutdownRequested) {
    // Lowered first, so one request starts one power-off even if later passes come before the
    // program ends.
    o.shutdownRequested = 0;
    // The power-off ends this program without asking: keep the combinations.
    closeThisOrgan(o);
    platform::spawnDetached({kShutdownCommand[0], kShutdownCommand[1]});
  }
}

// ---- main-loop steps ----

void enumerateMidiDevices(Organ& organ, Display& display, MidiReader& reader) {
  // The organ is loaded: from now on the input handler may act on it.
  attachMidiOrgan(reader, &organ, &display);
  MidiIo* io = gMidiIo;
  if (!io) return;
  io->enumerateInputs();
  labelInputButtons(*io, organ);
  io->enumerateOutputs();
  labelOutputButtons(*io, organ);
}

void openMidiDevices(Organ& organ, Display& display, MidiReader& reader) {
  MidiIo* io = gMidiIo;
  if (!io) return;
  if (io->openInput(display, organ.midiInputName, onMidiInput, &reader) == kMidiOpenFailed) endForMidiError(organ);
  // Tried even when the input failed. 0 carries on, kMidiOpenFailed lets the main loop stop by
  // itself, and another value goes to endProcess at once.
  const int out = io->openOutput(display, organ.midiOutputName);
  if (out == kMidiOpenFailed) {
    endForMidiError(organ);
  } else if (out != 0) {
    // The output cannot be used at all: keep the combinations and end now.
    closeThisOrgan(organ);
    platform::endProcess(out);
  }
  flushMidiLog();
}

void showMonitorLine(Organ& organ, Display& display, MidiReader& reader) {
  if (!gMidiIo) return;
  serviceMidiThread(*gMidiIo, reader, organ, display);
  gMidiIo->showMonitorLine(display);
  flushMidiLog();
}

void touchDeviceLists(Organ& organ, Display& display, const Press& press) {
  if (!gMidiIo) return;
  touchInputList(*gMidiIo, organ, display, press);
  touchOutputList(*gMidiIo, organ, display, press);
}
