#include "organ/MidiReading.h"

#include <atomic>

#include "gfx/Display.h"
#include "midi/MidiInput.h"
#include "midi/MidiIo.h"
#include "midi/MidiOut.h"
#include "midi/MidiProtocol.h"
#include "organ/CommandBits.h"
#include "organ/Organ.h"
#include "organ/StopPanel.h"

namespace {

// The Organ the handler acts on, as the record it shares with the handler. A
// call reads it inside its MidiHandlerScope, so detaching waits for every call
// that may still hold the old one.
std::atomic<OrganMidiShared*> gHandlerOrgan{nullptr};
// The display whose screens a received message asks to redraw: only its
// request word is touched here, with a single store.
std::atomic<Display*> gHandlerDisplay{nullptr};

void requestRedraw() {
  if (Display* d = gHandlerDisplay.load(std::memory_order_acquire))
    d->redrawRequest.store(kRedrawScreen, std::memory_order_relaxed);
}

// A note on a channel with no keyboard: the organ file does not describe
// this console. The main loop shows the box and ends the program.
void noteBeyondKeyboards(MidiIo& io, const OrganMidiShared& o, int channel, MidiFatal kind) {
  // The MIDI thread is the slot's only writer; the main loop empties it.
  if (io.requests.fatal.load(std::memory_order_acquire) != kNoFatal) return;
  io.requests.channel.store(channel, std::memory_order_relaxed);
  io.requests.keyboards.store(o.keyboardCount, std::memory_order_relaxed);
  io.requests.fatal.store(kind, std::memory_order_release);
}

bool keyOutOfRange(int note) { return note < kLowestNote || note > kHighestNote; }

bool hasKeyboard(const OrganMidiShared& o, int channel) {
  return channel < o.keyboardCount && channel < kKeyboardSlots;
}

// Key down or up, in the sense of the note-on mode: in the inverse mode the
// board's messages mean the opposite.
void setKey(OrganMidiShared& o, int channel, int note, bool down) {
  const uint64_t bit = uint64_t{1} << (note - kLowestNote);
  const bool clear = down != (o.noteOnInverse.load(std::memory_order_relaxed) == 1);
  if (clear)
    o.clav64in[channel].fetch_and(~bit, std::memory_order_relaxed);
  else
    o.clav64in[channel].fetch_or(bit, std::memory_order_relaxed);
}

void postCommand(OrganMidiShared& o, uint32_t bit) { o.pendingCommands.fetch_or(bit, std::memory_order_relaxed); }

void commandReceived(MidiIo& io, OrganMidiShared& o, int number, int value) {
  switch (value) {
    case kValueGeneralCancel: postCommand(o, kCmdGeneralCancel); break;
    case kValueNextCombination: postCommand(o, kCmdNextCombination); break;
    case kValuePreviousCombination: postCommand(o, kCmdPreviousCombination); break;
    case kValueStoreCombination: postCommand(o, kCmdStoreCurrent); break;
    case kValuePreset: postCommand(o, kCmdRecallPreset); break;
    case kValueReedCall: postCommand(o, kCmdNoAction); break;
    case kValueShutdown:
      io.requests.shutdown.store(true, std::memory_order_release);
      break;
    case kValueTranspose:
      if (number >= kTransposeParameterMin && number <= kTransposeParameterMax) {
        io.requests.transposition.store(number - kTransposeParameterZero, std::memory_order_relaxed);
        io.requests.transpose.store(true, std::memory_order_release);
        requestRedraw();
      }
      break;
    default:
      break;
  }
}

int totalStops(const OrganMidiShared& o) {
  if (!o.stopBlocks) return 0;
  int total = 0;
  for (int b = 0; b < o.blockCount; ++b) total += o.stopBlocks[b].stopCount;
  return total;
}

}  // namespace

void attachMidiOrgan(Organ* organ, Display* display) {
  if (gMidiIo) gMidiIo->requests.transpose.store(false);
  gHandlerDisplay.store(display, std::memory_order_release);
  gHandlerOrgan.store(organ);
}

void detachMidiOrgan() {
  gHandlerOrgan.store(nullptr);
  waitForMidiHandlers();
}

void noteOnReceived(MidiIo& io, OrganMidiShared& o, int note, int velocity, int channel) {
  if (keyOutOfRange(note)) return;
  if (!hasKeyboard(o, channel)) {
    noteBeyondKeyboards(io, o, channel, kNoteOnBeyondKeyboards);
    return;
  }
  // Velocity 0 is a note-off in running-status streams.
  setKey(o, channel, note, velocity != 0);
  requestRedraw();
}

void noteOffReceived(MidiIo& io, OrganMidiShared& o, int note, int, int channel) {
  if (keyOutOfRange(note)) return;
  if (!hasKeyboard(o, channel)) {
    noteBeyondKeyboards(io, o, channel, kNoteOffBeyondKeyboards);
    return;
  }
  setKey(o, channel, note, false);
  requestRedraw();
  o.activeScreen.store(kScreenVirtualKeyboards, std::memory_order_relaxed);
}

void controlChangeReceived(MidiIo& io, OrganMidiShared& o, int number, int value, int channel) {
  if (channel == io.commandChannel) {
    o.lastControlNumber.store(number, std::memory_order_relaxed);
    commandReceived(io, o, number, value);
  }
  if (channel == io.stopChannel) {
    o.lastControlNumber.store(number, std::memory_order_relaxed);
    // Position 0 is no stop; positions count through all blocks from 1.
    if (number != 0 && number <= totalStops(o) && setStopByPosition(o, number, (value & kStopOnBit) ? 1 : 0))
      requestRedraw();
  }
  if (channel == io.combinationChannel) {
    o.selectedPiston.store(value, std::memory_order_relaxed);
    postCommand(o, kCmdRecallSelected);
  }
}

void onMidiInput(uint32_t message) {
  MidiHandlerScope scope;
  OrganMidiShared* o = gHandlerOrgan.load();
  MidiIo* io = gMidiIo;
  if (!o || !io) return;
  // An error is waiting for its box: the program is ending.
  if (io->requests.fatal.load(std::memory_order_relaxed) != kNoFatal) return;

  const uint8_t status = message & 0xFF;
  const uint8_t data1 = (message >> 8) & 0xFF;
  const uint8_t data2 = (message >> 16) & 0xFF;
  const int channel = status & kChannelMask;
  if (o->inputMonitorActive.load(std::memory_order_relaxed) == 1) feedMonitor(*io, status, data1, data2);

  switch (status & kKindMask) {
    case kControlChange:
      controlChangeReceived(*io, *o, data1, data2, channel);
      break;
    case kProgramChange:
      sendProgramChange(data1, channel);
      break;
    case kNoteOn:
      noteOnReceived(*io, *o, data1, data2, channel);
      break;
    case kNoteOff:
      noteOffReceived(*io, *o, data1, data2, channel);
      break;
    default:
      break;  // pressure, pitch bend, system messages
  }
  // Passing the program change on failed: the main loop shows its boxes.
  if (takeInputSendFailure() && io->requests.fatal.load(std::memory_order_acquire) == kNoFatal)
    io->requests.fatal.store(kSendFailed, std::memory_order_release);
}
