#include "organ/MidiReading.h"

#include <atomic>

#include "gfx/Display.h"
#include "midi/MidiInput.h"
#include "midi/MidiIo.h"
#include "midi/MidiOut.h"
#include "midi/MidiProtocol.h"
#include "organ/Actions.h"
#include "organ/Engine.h"
#include "organ/Lights.h"
#include "organ/Organ.h"
#include "organ/StopPanel.h"

namespace {

// A PRESETS stop called from the board stays lit this long.
constexpr int kBoardPresetLightMs = 100;

void requestRedraw(MidiReader& r) {
  if (Display* d = r.display.load(std::memory_order_acquire))
    d->redrawRequest.store(kRedrawScreen, std::memory_order_relaxed);
}

// A request for the main loop. A full ring drops it: the board's next
// message says the same again.
void post(MidiReader& r, RequestKind kind, int a = 0, int b = 0, int c = 0) {
  if (!r.engine) return;
  // Written in its slot: a board's flood costs a few stores a message.
  r.engine->rings[kFromMidi].emplace([&](Request& q) {
    q.kind = kind;
    q.line = 0;
    q.a = a;
    q.b = b;
    q.c = c;
    q.text[0] = '\0';
  });
}

// A note on a channel with no keyboard: the organ file does not describe
// this console. The main loop shows the box.
void noteBeyondKeyboards(MidiReader& r, const OrganMidiShared& o, int channel, MidiFault kind) {
  if (r.faultWaiting.exchange(true, std::memory_order_acq_rel)) return;
  post(r, RequestKind::BoardFault, kind, channel, o.keyboardCount);
}

bool keyOutOfRange(int note) { return note < kLowestNote || note > kHighestNote; }

bool hasKeyboard(const OrganMidiShared& o, int channel) {
  return channel < o.keyboardCount && channel < kKeyboardSlots;
}

// Key down or up, in the sense of the note-on mode: in the inverse mode the
// board's messages mean the opposite.
void setKey(OrganMidiShared& o, int channel, int note, bool down) {
  const bool inverse = o.noteOnInverse.load(std::memory_order_relaxed) == 1;
  holdKeys(o, kKeysConsole, channel, uint64_t{1} << (note - kLowestNote), down != inverse);
}

void commandReceived(MidiReader& r, int number, int value) {
  switch (value) {
    case kValueGeneralCancel: post(r, RequestKind::BoardGeneralCancel); break;
    case kValueNextCombination: post(r, RequestKind::BoardNext); break;
    case kValuePreviousCombination: post(r, RequestKind::BoardPrevious); break;
    case kValueStoreCombination: post(r, RequestKind::BoardStore); break;
    case kValuePreset: post(r, RequestKind::BoardPreset, number); break;
    case kValueReedCall: break;  // the reed call is a command without action
    case kValueShutdown: post(r, RequestKind::BoardShutdown); break;
    case kValueTranspose:
      if (number >= kTransposeParameterMin && number <= kTransposeParameterMax) {
        post(r, RequestKind::BoardTranspose, number - kTransposeParameterZero);
        requestRedraw(r);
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

void attachMidiOrgan(MidiReader& r, Organ* organ, Display* display) {
  r.display.store(display, std::memory_order_release);
  r.organ.store(organ);
}

void detachMidiOrgan(MidiReader& r) {
  r.organ.store(nullptr);
  waitForMidiHandlers();
}

void midiFaultHandled(MidiReader& r) { r.faultWaiting.store(false, std::memory_order_release); }

void noteOnReceived(MidiReader& r, OrganMidiShared& o, int note, int velocity, int channel) {
  if (keyOutOfRange(note)) return;
  if (!hasKeyboard(o, channel)) {
    noteBeyondKeyboards(r, o, channel, kFaultNoteOnBeyondKeyboards);
    return;
  }
  // Velocity 0 is a note-off in running-status streams.
  setKey(o, channel, note, velocity != 0);
  requestRedraw(r);
}

void noteOffReceived(MidiReader& r, OrganMidiShared& o, int note, int, int channel) {
  if (keyOutOfRange(note)) return;
  if (!hasKeyboard(o, channel)) {
    noteBeyondKeyboards(r, o, channel, kFaultNoteOffBeyondKeyboards);
    return;
  }
  setKey(o, channel, note, false);
  requestRedraw(r);
  o.activeScreen.store(kScreenVirtualKeyboards, std::memory_order_relaxed);
}

void controlChangeReceived(MidiReader& r, OrganMidiShared& o, int number, int value, int channel) {
  const MidiIo& io = *r.io;
  if (channel == io.commandChannel) {
    o.lastControlNumber.store(number, std::memory_order_relaxed);
    commandReceived(r, number, value);
  }
  if (channel == io.stopChannel) {
    o.lastControlNumber.store(number, std::memory_order_relaxed);
    // Position 0 is no stop; positions count through all blocks from 1.
    if (number != 0 && number <= totalStops(o)) {
      post(r, RequestKind::BoardStop, number, (value & kStopOnBit) ? 1 : 0);
      requestRedraw(r);
    }
  }
  if (channel == io.combinationChannel) post(r, RequestKind::BoardRecall, value);
}

void onMidiInput(uint32_t message, void* context) {
  MidiHandlerScope scope;
  if (!context) return;
  MidiReader& r = *static_cast<MidiReader*>(context);
  OrganMidiShared* o = r.organ.load();
  if (!o || !r.io) return;
  // A fault is waiting for its box: the program is ending.
  if (r.faultWaiting.load(std::memory_order_relaxed)) return;

  const uint8_t status = message & 0xFF;
  const uint8_t data1 = (message >> 8) & 0xFF;
  const uint8_t data2 = (message >> 16) & 0xFF;
  const int channel = status & kChannelMask;
  if (o->inputMonitorActive.load(std::memory_order_relaxed) == 1) feedMonitor(*r.io, status, data1, data2);

  switch (status & kKindMask) {
    case kControlChange:
      controlChangeReceived(r, *o, data1, data2, channel);
      break;
    case kProgramChange:
      sendProgramChange(data1, channel);
      break;
    case kNoteOn:
      noteOnReceived(r, *o, data1, data2, channel);
      break;
    case kNoteOff:
      noteOffReceived(r, *o, data1, data2, channel);
      break;
    default:
      break;  // pressure, pitch bend, system messages
  }
  // Passing the program change on failed: the main loop shows its boxes.
  if (takeInputSendFailure() && !r.faultWaiting.exchange(true, std::memory_order_acq_rel))
    post(r, RequestKind::BoardFault, kFaultSendFailed);
}

// ---- On the main loop ----

// The board's stop switch: the whole byte (a stop set from the board loses
// its extensions), drawn on the panel at the next refresh, not announced:
// the board and the sampler already agree.
void applyBoardStop(Organ& o, int position, bool on) {
  if (position <= 0) return;
  Stop* s = stopAtPosition(o, position, nullptr);
  if (!s) return;
  s->stateByte.store(on ? kStopDrawn : 0, std::memory_order_relaxed);
  o.activeScreen.store(kScreenPanel, std::memory_order_relaxed);
  o.redrawMarks |= kMarkStops;
  o.screenRedrawWanted = 1;
}

// The board's PRESETS: the stop's combination selected and announced, the
// stop lit a moment and then back.
void applyBoardPreset(Organ& o, int position) {
  Stop* s = stopAtPosition(o, position, nullptr);
  if (!s || s->presetNumber < 0 || s->presetNumber >= kCombinationCount) return;
  s->stateByte = kStopDrawn;
  actionSelect(o, s->presetNumber);
  actionAnnounceStops(o);
  s->stateByte = 0;
  lightStop(o, *s, kBoardPresetLightMs);
  o.screenRedrawWanted = 1;
}

