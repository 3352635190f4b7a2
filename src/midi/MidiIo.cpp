#include "midi/MidiIo.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "gfx/Display.h"
#include "gfx/MessageBox.h"
#include "midi/MidiInput.h"
#include "midi/MidiLog.h"
#include "platform/Text.h"

MidiIo* gMidiIo = nullptr;
MidiHooks gMidiHooks;

namespace {

constexpr const char* kInZero = "MIDI In : 0";
constexpr const char* kOutZero = "MIDI Out : 0";
constexpr const char* kOutNoneFound = "MIDI OUT : 0";
constexpr const char* kInOpenPrefix = "MIDI IN:";
constexpr const char* kOutOpenPrefix = "MIDI OUT :";
constexpr int kStatusFont = 10;
constexpr Rect kInStatusArea{0, 150, 460, 480};
constexpr Rect kOutStatusArea{150, 300, 460, 480};

uint8_t deviceCount(int n) {
  // The tables hold 16 devices; any beyond are neither listed nor opened.
  return static_cast<uint8_t>(n < 0 ? 0 : n > kMidiDeviceSlots ? kMidiDeviceSlots : n);
}

// Known devices: the console's own boards, the usual interfaces, and the
// name the organ file gives. The whole name must match, case included.
bool isKnownInput(const char* extraName, const std::string& name) {
  static const std::string names[] = {"Teensy MIDI", "Axiom Pro 61 USB A In", W("Périphérique audio USB"),
                                      "ORGUE"};
  for (const auto& n : names)
    if (name == n) return true;
  return extraName[0] != '\0' && name == extraName;
}

bool isKnownOutput(const char* extraName, const std::string& name) {
  static const std::string names[] = {"ORGUE", "Teensy MIDI", W("Périphérique audio USB"), "USB2.0-MIDI"};
  for (const auto& n : names)
    if (name == n) return true;
  return extraName[0] != '\0' && name == extraName;
}

void copyName(char* dst, const std::string& name) {
  platform::copyBounded(dst, kDeviceNameSize, name.c_str());
}

// The status labels belong to the main screen, whatever window the pass is
// drawing into.
void drawStatus(Display& d, Button& b, bool& shown) {
  DrawingIn main(d, kMainWindow);
  drawButton(d, b);
  shown = true;
}

void setStatus(Button& b, bool& shown, std::string_view text) {
  if (b.labelText() == text) return;
  b.setLabel(text);
  shown = false;
}

void showStatus(Display& d, Button& b, bool& shown, std::string_view text) {
  setStatus(b, shown, text);
  if (!shown) drawStatus(d, b, shown);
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

void MidiIo::enumerateInputs() {
  inDeviceCount = deviceCount(midi.inputCount());
  for (int i = 0; i < inDeviceCount; ++i) copyName(inDeviceNames[i], midi.inputName(i));
}

void MidiIo::enumerateOutputs() {
  outDeviceCount = deviceCount(midi.outputCount());
  for (int i = 0; i < outDeviceCount; ++i) copyName(outDeviceNames[i], midi.outputName(i));
}

int MidiIo::openInput(Display& d, const char* extraName, platform::MidiInputHandler handler, void* context) {
  const uint8_t n = deviceCount(midi.inputCount());
  inDeviceCount = n;
  if (n == 0) {
    if (inCountSeen != 0) {
      inCountSeen = 0;
      showStatus(d, inStatusButton, inStatusShown, kInZero);
    }
    // The device has gone: let its connection go too.
    if (inOpen.load()) closeInputHandle(*this);
    return 0;
  }
  if (n < inCountSeen) {
    // A device was removed, perhaps ours: the next pass scans again.
    inCountSeen = n;
    showStatus(d, inStatusButton, inStatusShown, kInZero);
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
    if (isKnownInput(extraName, name)) break;
  }
  if (inDevice == n) {
    closeInputHandle(*this);
    return 0;
  }

  showStatus(d, inStatusButton, inStatusShown, kInOpenPrefix + name);
  // The earlier connection is closed first: an input device usually takes
  // one client only, and reopening it while open would fail.
  closeInputHandle(*this);
  if (midi.openInput(inDevice, handler, context) != platform::kMidiOk) {
    char title[96];
    std::snprintf(title, sizeof title, "Numero de canal %d ERREUR INITIALISATION MIDI IN", inDevice);
    showMessageBox("***Erreur MIDI In", title);
    return kMidiOpenFailed;
  }
  inOpen.store(1);
  return 1;
}

int MidiIo::openOutput(Display& d, const char* extraName) {
  const uint8_t n = deviceCount(midi.outputCount());
  outDeviceCount = n;
  if (n == 0) {
    showStatus(d, outStatusButton, outStatusShown, kOutZero);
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
    showStatus(d, outStatusButton, outStatusShown, kOutZero);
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
    if (isKnownOutput(extraName, name)) break;
  }
  if (outDevice == n) {
    setStatus(outStatusButton, outStatusShown, kOutNoneFound);
    closeOutputHandle(*this);
    return 0;
  }

  showStatus(d, outStatusButton, outStatusShown, kOutOpenPrefix + name);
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
    return kMidiOpenFailed;
  }
  const int prepared = midi.prepareOutput();
  if (prepared == platform::kMidiInvalidHandle) {
    std::puts("Invalid Handle du port OUT!");
    return kExitOutputInvalidHandle;
  }
  if (prepared != platform::kMidiOk) return kExitOutputPrepareFailed;
  // Only now may the MIDI thread send through it.
  sendFailed.store(false);
  outOpen.store(1);
  if (waitingProgram >= 0) {
    const int program = waitingProgram;
    waitingProgram = -1;
    sendProgramChange(program, waitingProgramChannel);
  }
  return 0;
}
