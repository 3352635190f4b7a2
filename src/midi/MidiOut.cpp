#include "midi/MidiOut.h"

#include "gfx/MessageBox.h"
#include "midi/MidiInput.h"
#include "midi/MidiIo.h"
#include "midi/MidiLog.h"
#include "midi/MidiProtocol.h"
#include "platform/Text.h"

namespace {

// Data bytes keep their low seven bits: a controller number built from a
// stop state with extension bits (state x 16 + block) can reach 128 and more,
// and a data byte with bit 7 set would read as a status byte to the peer.
// The status byte's channel is kept to its four bits for the same reason.
uint32_t pack(uint8_t kind, int channel, int data1, int data2) {
  return static_cast<uint32_t>(kind | (channel & kChannelMask)) |
         static_cast<uint32_t>(data1 & kDataMask) << 8 | static_cast<uint32_t>(data2 & kDataMask) << 16;
}

uint32_t cleanDataBytes(uint32_t packed) {
  return (packed & 0xFF) | (packed & (uint32_t{kDataMask} << 8)) | (packed & (uint32_t{kDataMask} << 16));
}

bool outputReady() {
  MidiIo* io = gMidiIo;
  return io && io->outOpen.load(std::memory_order_acquire) == 1;
}

thread_local bool tSendFailed = false;

const char* const kSendBoxTitle[] = {"", "MIDI Note On", "MIDI Note Off", "MIDI Note On", "MIDI Note On"};

// The operation's own box after a failed send. On the MIDI thread the main
// loop shows it, after the first one.
void operationFailed(SendBox box) {
  if (onMidiInputThread()) {
    if (gMidiIo) gMidiIo->failedSendBox.store(box, std::memory_order_release);
    return;
  }
  showSendBox(box);
}

}  // namespace

void showSendBox(uint8_t box) {
  switch (box) {
    case kNoteOnBox:
    case kNoteOffBox:
      showMessageBox(W("***Pas de sortie MIDI trouvée"), kSendBoxTitle[box]);
      break;
    case kProgramChangeBox:
      showMessageBox("***ERREUR MyPROGRAM CHANGE", kSendBoxTitle[box]);
      break;
    case kControlChangeBox:
      showMessageBox("***ERREUR CONTROLCHANGE", kSendBoxTitle[box]);
      break;
    default:
      break;
  }
}

bool takeInputSendFailure() {
  const bool failed = tSendFailed;
  tSendFailed = false;
  return failed;
}

void showSendFailedBox() { showMessageBox("***Erreur midi_message", W("***Pas de sortie MIDI out trouvée")); }

bool midiOutputOpen() { return outputReady(); }

int sendShortMessage(uint32_t packed) {
  MidiIo* io = gMidiIo;
  if (!outputReady()) return 0;
  // One failed send ends the program; the ones after it are dropped rather
  // than each opening two more boxes.
  if (io->sendFailed.load(std::memory_order_relaxed)) return 0;
  const bool midiThread = onMidiInputThread();
  const platform::MidiLane lane = midiThread ? platform::kInputLane : platform::kMainLane;
  packed = cleanDataBytes(packed);
  const int result = io->midi.send(lane, packed);
  if (result == platform::kMidiOk) {
    logSentMessage(lane, packed);
    return 0;
  }
  io->sendFailed.store(true, std::memory_order_relaxed);
  if (midiThread) {
    // The handler hands the error to the main loop once the operation has
    // named its own box.
    tSendFailed = true;
  } else {
    showSendFailedBox();
    if (gMidiHooks.endForError) gMidiHooks.endForError(gMidiHooks.context);
  }
  return result;
}

void sendNoteOn(int note, int velocity, int channel) {
  if (!outputReady()) return;
  if (sendShortMessage(pack(kNoteOn, channel, note, velocity)) != 0) operationFailed(kNoteOnBox);
}

void sendNoteOff(int note, int, int channel) {
  if (!outputReady()) return;
  // The velocity argument is not sent: a note-off leaves with velocity 0.
  if (sendShortMessage(pack(kNoteOff, channel, note, 0)) != 0) operationFailed(kNoteOffBox);
}

void sendProgramChange(int program, int channel) {
  if (!outputReady()) return;
  if (sendShortMessage(pack(kProgramChange, channel, program, 0)) != 0) operationFailed(kProgramChangeBox);
}

void sendProgramChangeOnceOpen(int program, int channel) {
  MidiIo* io = gMidiIo;
  if (!io) return;
  io->waitingProgram = -1;
  if (program < 0) return;
  if (outputReady()) {
    sendProgramChange(program, channel);
    return;
  }
  io->waitingProgram = program;
  io->waitingProgramChannel = channel;
}

void sendControlChange(int value, int controller, int channel) {
  if (!outputReady()) return;
  if (sendShortMessage(pack(kControlChange, channel, controller, value)) != 0)
    operationFailed(kControlChangeBox);
}
