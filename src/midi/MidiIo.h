// The console's MIDI connection: one input device (keyboards, pedalboard and
// the console's switches) and one output device (the sampler or the
// controller board), each chosen by itself from a short list of known device
// names, checked on every main-loop pass and opened again when devices come
// and go. Two status labels at the bottom of the main screen show the state;
// the list of every device (kDeviceListWindow) is the organ's (organ/OrganMidi.h).
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "gfx/Button.h"
#include "midi/MidiOut.h"
#include "midi/Monitor.h"
#include "platform/ExitCodes.h"
#include "platform/Midi.h"
#include "platform/Windows.h"

constexpr int kMidiDeviceSlots = 16;   // devices beyond the 16th are not used
constexpr int kDeviceNameSize = 64;

// The second box of a failed send names the operation.
enum SendBox : uint8_t { kNoSendBox = 0, kNoteOnBox, kNoteOffBox, kProgramChangeBox, kControlChangeBox };

struct MidiIo {
  MonitorRing monitorRing;
  // Right edge of the monitor's line box in kMonitorWindow (logical units).
  int monitorLineRight = 200;
  uint8_t inDeviceCount = 0;
  uint8_t outDeviceCount = 0;
  uint8_t inCountSeen = 0;
  uint8_t outCountSeen = 0;
  // Read by the MIDI thread: an output counts as open only once its
  // connection is ready, and sends check it first.
  std::atomic<uint8_t> inOpen{0};
  std::atomic<uint8_t> outOpen{0};
  int inDevice = 0;
  int outDevice = 0;
  Button inStatusButton;
  Button outStatusButton;
  const uint8_t programChannel = kProgramChannel;
  const uint8_t stopChannel = kStopChannel;
  const uint8_t commandChannel = kCommandChannel;
  const uint8_t combinationChannel = kCombinationChannel;
  char inDeviceNames[kMidiDeviceSlots][kDeviceNameSize] = {};
  char outDeviceNames[kMidiDeviceSlots][kDeviceNameSize] = {};

  platform::MidiService midi;
  // The operation of a send that failed on the MIDI thread, for the second
  // box the main loop shows.
  std::atomic<uint8_t> failedSendBox{kNoSendBox};
  // Set by a failed send: the program is ending, further sends are dropped
  // instead of showing their boxes again.
  std::atomic<bool> sendFailed{false};
  // A program change waiting for the output to open (sendProgramChangeOnceOpen),
  // -1 when none. Main thread only.
  int waitingProgram = -1;
  int waitingProgramChannel = 0;
  // Whether each status label's text is on screen (drawn since it was set).
  bool inStatusShown = false;
  bool outStatusShown = false;

  MidiIo();
  MidiIo(const MidiIo&) = delete;
  MidiIo& operator=(const MidiIo&) = delete;

  // Main thread only, as everything below.
  // Reads the device names into inDeviceNames / outDeviceNames.
  void enumerateInputs();
  void enumerateOutputs();
  // Checks the inputs and opens the first known one, extraName (the organ
  // file's device, may be empty) among the known names; handler receives its
  // messages with context. 1 when an input was just opened, 0 otherwise,
  // kMidiOpenFailed when it could not be opened (its box was shown: the
  // program must end).
  int openInput(Display& d, const char* extraName, platform::MidiInputHandler handler, void* context);
  // The same for the output: 0, kMidiOpenFailed, or an exit code
  // (kExitOutputInvalidHandle, kExitOutputPrepareFailed) with which the
  // process must end at once.
  int openOutput(Display& d, const char* extraName);
  // Takes one message from the monitor ring and shows its line in kMonitorWindow.
  void showMonitorLine(Display& d);
  // Width of kMonitorWindow, in the units openWindow takes, that holds the
  // longest monitor line at the present screen settings; the line box
  // follows it. At least the standard 200.
  int fitMonitorWindow(Display& d);
  // The monitor window's blank line and its close button.
  void drawMonitorWindow(Display& d);
  Button monitorCloseButton;
};

constexpr int kMidiOpenFailed = -1;

// What a MIDI error means to the console above this layer; filled by app/.
struct MidiHooks {
  // A send on the main thread failed and its boxes were shown: the program
  // ends (combinations kept, the main loop stops at its next pass).
  void* context = nullptr;
  void (*endForError)(void* context) = nullptr;
};
extern MidiHooks gMidiHooks;

// The process-wide MidiIo, set at start-up before any device opens.
extern MidiIo* gMidiIo;

// Starts the service on the given backend, with the sent-message log when
// logPath is not empty; the service stops with the process.
void startMidiService(MidiIo& io, const platform::WindowSystem& clock, platform::MidiApi api,
                      const std::string& logPath);

// The boxes of a failed send: the first one, then the operation's own.
// Main thread.
void showSendFailedBox();
void showSendBox(uint8_t box);
// MIDI thread: whether a send of the running handler call failed; forgets it.
bool takeInputSendFailure();
