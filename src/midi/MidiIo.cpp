#include "midi/MidiIo.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "app/Steps.h"
#include "gfx/Display.h"
#include "gfx/MessageBox.h"
#include "midi/MidiInput.h"
#include "midi/MidiLog.h"
#include "organ/CombinationFile.h"
#include "organ/Organ.h"
#include "organ/Routing.h"
#include "platform/Process.h"
#include "platform/Text.h"

MidiIo* gMidiIo = nullptr;

namespace {

constexpr const char* kInZero = "MIDI In : 0";
constexpr const char* kOutZero = "MIDI Out : 0";
constexpr const char* kOutNoneFound = "MIDI OUT : 0";
constexpr const char* kInOpenPrefix = "MIDI IN:";
constexpr const char* kOutOpenPrefix = "MIDI OUT :";
constexpr int kStatusFont = 10;
constexpr Rect kInStatusArea{0, 150, 460, 480};
constexpr Rect kOutStatusArea{150, 300, 460, 480};
constexpr int kListX = 5, kListY = 200, kListWidth = 400, kListHeight = 150;

// The computer's power-off, started without a shell.
const char* const kShutdownCommand[] = {"systemctl", "poweroff"};

uint8_t deviceCount(int n) {
  // The tables hold 16 devices; any beyond are neither listed nor opened.
  return static_cast<uint8_t>(n < 0 ? 0 : n > kMidiDeviceSlots ? kMidiDeviceSlots : n);
}

// Known devices: the console's own boards, the usual interfaces, and the
// name the organ file gives. The whole name must match, case included.
bool isKnownInput(const Organ& o, const std::string& name) {
  static const std::string names[] = {"Teensy MIDI", "Axiom Pro 61 USB A In", W("Périphérique audio USB"),
                                      "ORGUE"};
  for (const auto& n : names)
    if (name == n) return true;
  return o.midiInputName[0] != '\0' && name == o.midiInputName;
}

bool isKnownOutput(const Organ& o, const std::string& name) {
  static const std::string names[] = {"ORGUE", "Teensy MIDI", W("Périphérique audio USB"), "USB2.0-MIDI"};
  for (const auto& n : names)
    if (name == n) return true;
  return o.midiOutputName[0] != '\0' && name == o.midiOutputName;
}

void copyName(char* dst, const std::string& name) {
  std::strncpy(dst, name.c_str(), kDeviceNameSize - 1);
  dst[kDeviceNameSize - 1] = '\0';
}

// The status labels belong to the main screen, whatever window the pass is
// drawing into.
void drawStatus(Button& b, bool& shown) {
  if (!gDisplay) return;
  Display& d = *gDisplay;
  const int was = d.currentWindow;
  d.currentWindow = 0;
  drawButton(b);
  d.currentWindow = was;
  shown = true;
}

void setStatus(Button& b, bool& shown, std::string_view text) {
  if (b.labelText() == text) return;
  b.setLabel(text);
  shown = false;
}

void showStatus(Button& b, bool& shown, std::string_view text) {
  setStatus(b, shown, text);
  if (!shown) drawStatus(b, shown);
}

void closeInputHandle(MidiIo& io) {
  io.inOpen.store(0);
  io.midi.closeInput();
}

// No handler may be passing a program change on while the connection goes.
void closeOutputHandle(MidiIo& io) {
  io.outOpen.store(0);
  waitForMidiHandlers();
  io.midi.closeOutput();
}

void drawList(Button* buttons, int count, int selected) {
  for (int i = 0; i < count; ++i) {
    buttons[i].state = i == selected ? 1 : 0;
    drawButton(buttons[i]);
  }
}

int touchList(Button* buttons, int count) {
  if (!gDisplay || gDisplay->eventWindow != kDeviceListWindow) return 0;
  for (int i = 0; i < count; ++i) {
    if (!hitTest(buttons[i].area)) continue;
    gDisplay->currentWindow = kDeviceListWindow;
    // Only the highlight moves: the devices in use stay the same.
    drawList(buttons, count, i);
    return 1;
  }
  return 0;
}

}  // namespace

MidiIo::MidiIo() {
  for (Button* b : {&inStatusButton, &outStatusButton}) {
    b->font = kStatusFont;
    b->align = 0;
  }
  inStatusButton.area = kInStatusArea;
  outStatusButton.area = kOutStatusArea;
  inStatusButton.setLabel(kInZero);
  outStatusButton.setLabel(kOutZero);
}

void endForMidiError(Organ& organ) {
  saveCombinationFile(organ);
  organ.quitRequested.store(1);
}

void MidiIo::enumerateInputs(Organ& o) {
  inDeviceCount = deviceCount(midi.inputCount());
  for (int i = 0; i < inDeviceCount; ++i) {
    copyName(inDeviceNames[i], midi.inputName(i));
    o.midiInputButtons[i].setLabel(inDeviceNames[i]);
  }
}

void MidiIo::enumerateOutputs(Organ& o) {
  outDeviceCount = deviceCount(midi.outputCount());
  for (int i = 0; i < outDeviceCount; ++i) {
    copyName(outDeviceNames[i], midi.outputName(i));
    o.midiOutputButtons[i].setLabel(outDeviceNames[i]);
  }
}

int MidiIo::openInput(Organ& o) {
  const uint8_t n = deviceCount(midi.inputCount());
  inDeviceCount = n;
  if (n == 0) {
    if (inCountSeen != 0) {
      inCountSeen = 0;
      showStatus(inStatusButton, inStatusShown, kInZero);
    }
    // The device has gone: let its connection go too.
    if (inOpen.load()) closeInputHandle(*this);
    return 0;
  }
  if (n < inCountSeen) {
    // A device was removed, perhaps ours: the next pass scans again.
    inCountSeen = n;
    showStatus(inStatusButton, inStatusShown, kInZero);
    closeInputHandle(*this);
    return 0;
  }
  if (n > inCountSeen) {
    inCountSeen = n;
    setStatus(inStatusButton, inStatusShown, kInZero);
  } else if (inOpen.load() == 1) {
    return 0;
  }

  std::string name;
  for (inDevice = 0; inDevice < n; ++inDevice) {
    name = midi.inputName(inDevice);
    if (isKnownInput(o, name)) break;
  }
  if (inDevice == n) {
    closeInputHandle(*this);
    return 0;
  }

  showStatus(inStatusButton, inStatusShown, kInOpenPrefix + name);
  // The earlier connection is closed first: an input device usually takes
  // one client only, and reopening it while open would fail.
  closeInputHandle(*this);
  if (midi.openInput(inDevice, onMidiInput) != platform::kMidiOk) {
    char title[96];
    std::snprintf(title, sizeof title, "Numero de canal %d ERREUR INITIALISATION MIDI IN", inDevice);
    showMessageBox("***Erreur MIDI In", title);
    endForMidiError(o);
    return 0;
  }
  inOpen.store(1);
  return 1;
}

int MidiIo::openOutput(Organ& o) {
  const uint8_t n = deviceCount(midi.outputCount());
  outDeviceCount = n;
  if (n == 0) {
    showStatus(outStatusButton, outStatusShown, kOutZero);
    // The last output has gone: it no longer counts as open, so no send
    // fails on it, and plugging it back in opens it again.
    if (outCountSeen != 0 || outOpen.load()) {
      outCountSeen = 0;
      closeOutputHandle(*this);
    }
    return 0;
  }
  if (n < outCountSeen) {
    outCountSeen = n;
    showStatus(outStatusButton, outStatusShown, kOutZero);
    closeOutputHandle(*this);
    return 0;
  }
  if (n > outCountSeen) {
    outCountSeen = n;
    setStatus(outStatusButton, outStatusShown, kOutZero);
  } else if (outOpen.load() == 1) {
    return 0;
  }

  std::string name;
  for (outDevice = 0; outDevice < n; ++outDevice) {
    name = midi.outputName(outDevice);
    if (isKnownOutput(o, name)) break;
  }
  if (outDevice == n) {
    setStatus(outStatusButton, outStatusShown, kOutNoneFound);
    closeOutputHandle(*this);
    return 0;
  }

  showStatus(outStatusButton, outStatusShown, kOutOpenPrefix + name);
  const bool held = midi.outputHeld(outDevice);
  if (held) {
    // The same device is still open from before: it is kept as it is.
    showMessageBox("ERREUR MIDI OUT", "SORTIE MIDI");
  } else {
    closeOutputHandle(*this);
  }
  int result = midi.openOutput(outDevice);
  // "Already open" is only good news when a connection to it is held here.
  if (result == platform::kMidiAllocated && !held) result = platform::kMidiFailed;
  if (result != platform::kMidiOk && result != platform::kMidiAllocated) {
    outOpen.store(0);
    showMessageBox("There was an error opening the default MIDI OUT device!", "Erreur MIDI OUT");
    endForMidiError(o);
    return 0;
  }
  const int prepared = midi.prepareOutput();
  if (prepared == platform::kMidiInvalidHandle) {
    std::puts("Invalid Handle du port OUT!");
    saveCombinationFile(o);
    endProcess(kExitOutputInvalidHandle);
  }
  if (prepared != platform::kMidiOk) {
    saveCombinationFile(o);
    endProcess(kExitOutputPrepareFailed);
  }
  // Only now may the MIDI thread send through it.
  sendFailed.store(false);
  outOpen.store(1);
  return 0;
}

int MidiIo::showDeviceLists(Organ& o) {
  if (!gDisplay) return 0;
  if (!hitTest(inStatusButton.area) && !hitTest(outStatusButton.area)) return 0;
  enumerateInputs(o);
  enumerateOutputs(o);
  Display& d = *gDisplay;
  d.openWindow(kDeviceListWindow, "MIDI DEVICES IN OUT", kListX, kListY, kListWidth, kListHeight, kGreen);
  d.currentWindow = kDeviceListWindow;
  drawList(o.midiInputButtons, inDeviceCount, inDevice);
  drawList(o.midiOutputButtons, outDeviceCount, outDevice);
  return 1;
}

int MidiIo::touchInputList(Organ& o) { return touchList(o.midiInputButtons, inDeviceCount); }

int MidiIo::touchOutputList(Organ& o) { return touchList(o.midiOutputButtons, outDeviceCount); }

void MidiIo::serviceMidiThread(Organ& o) {
  if (const uint8_t fatal = requests.fatal.load(std::memory_order_acquire)) {
    if (fatal == kSendFailed) {
      showSendFailedBox();
      showSendBox(requests.sendBox.exchange(kNoSendBox));
    } else {
      char text[128];
      std::snprintf(text, sizeof text, W("Canal en entrée %d > nombre de claviers vérifiez NBCLAV %d").c_str(),
                    requests.channel.load(std::memory_order_relaxed),
                    requests.keyboards.load(std::memory_order_relaxed));
      showMessageBox(text, fatal == kNoteOnBeyondKeyboards ? "***Erreur MIDI NoteOn" : "***Erreur MIDI NoteOff");
    }
    endForMidiError(o);
    requests.fatal.store(kNoFatal, std::memory_order_release);
  }
  if (requests.shutdown.exchange(false, std::memory_order_acq_rel)) {
    // The power-off ends this program without asking: keep the combinations.
    saveCombinationFile(o);
    platform::spawnDetached({kShutdownCommand[0], kShutdownCommand[1]});
  }
  if (requests.transpose.exchange(false, std::memory_order_acq_rel))
    setTransposition(o, requests.transposition.load(std::memory_order_relaxed));
}

int showDeviceLists(Organ& organ) { return gMidiIo ? gMidiIo->showDeviceLists(organ) : 0; }

// ---- main-loop steps ----

void enumerateMidiDevices(Organ& organ) {
  // The organ is loaded: from now on the input handler may act on it.
  attachMidiOrgan(&organ);
  if (!gMidiIo) return;
  gMidiIo->enumerateInputs(organ);
  gMidiIo->enumerateOutputs(organ);
}

void openMidiDevices(Organ& organ) {
  if (!gMidiIo) return;
  gMidiIo->openInput(organ);
  gMidiIo->openOutput(organ);
  flushMidiLog();
}

void showMonitorLine(Organ& organ) {
  if (!gMidiIo) return;
  gMidiIo->serviceMidiThread(organ);
  gMidiIo->showMonitorLine();
  flushMidiLog();
}

void touchDeviceLists(Organ& organ) {
  if (!gMidiIo) return;
  gMidiIo->touchInputList(organ);
  gMidiIo->touchOutputList(organ);
}
