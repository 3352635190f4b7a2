/*
 * Routes each device call to the backend picked at start, simulated or RtMidi, and holds the
 * packing and length rules for short messages. start sets api and raises started; the device calls
 * test that flag before they dereference rt, which is null until an RtMidi start and again after
 * stop.
 */
#include "platform/Midi.h"

#include "platform/MidiBackends.h"

namespace platform {

namespace {

constexpr uint8_t kStatusBit = 0x80;
constexpr uint8_t kSysexStart = 0xF0;
constexpr uint8_t kSysexEnd = 0xF7;

}  // namespace

// The first byte lands lowest: 90 3C 64 becomes 0x643C90, and C0 05 becomes 0x05C0 with the third
// byte left 0. A count of 0 gives 0.
uint32_t packShortMessage(const unsigned char* bytes, size_t count) {
  uint32_t packed = 0;
  for (size_t i = 0; i < count && i < 3; ++i) packed |= static_cast<uint32_t>(bytes[i]) << (8 * i);
  return packed;
}

int shortMessageLength(uint8_t status) {
  if (!(status & kStatusBit) || status == kSysexStart || status == kSysexEnd) return 0;
  // The low four bits are the channel and are masked off: 0x93 counts as 0x90, three bytes, and
  // 0xC5 as 0xC0, two.
  if (status < 0xF0) {
    const uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 2 : 3;  // program change, channel pressure
  }
  switch (status) {
    case 0xF1:  // time code quarter frame
    case 0xF3:  // song select
      return 2;
    case 0xF2:  // song position
      return 3;
    default:
      return 1;
  }
}

// ---- service: the front end over the chosen backend ----

MidiService::~MidiService() { stop(); }

void MidiService::start(MidiApi chosen) {
  // A second start changes nothing, even with another backend; stop must come first.
  if (started) return;
  api = chosen;
  started = true;
  if (api == MidiApi::Simulated)
    simStart(sim);
  else
    rt = rtStart(api);
}

void MidiService::stop() {
  if (!started) return;
  // Both closes come before started falls, as they do nothing once it is false. The input goes
  // first because its handler may still send, and closeOutput needs every sender finished.
  closeInput();
  closeOutput();
  if (api == MidiApi::Simulated) {
    simStop(sim);
  } else {
    rtStop(rt);
    rt = nullptr;
  }
  started = false;
}

int MidiService::inputCount() {
  if (!started) return 0;
  return api == MidiApi::Simulated ? simInputCount(sim) : rtInputCount(*rt);
}

int MidiService::outputCount() {
  if (!started) return 0;
  return api == MidiApi::Simulated ? simOutputCount(sim) : rtOutputCount(*rt);
}

std::string MidiService::inputName(int index) {
  if (!started) return {};
  return api == MidiApi::Simulated ? simInputName(sim, index) : rtInputName(*rt, index);
}

std::string MidiService::outputName(int index) {
  if (!started) return {};
  return api == MidiApi::Simulated ? simOutputName(sim, index) : rtOutputName(*rt, index);
}

int MidiService::openInput(int index, MidiInputHandler handler, void* context) {
  // Closed before the new open is tried, so a failed open leaves the earlier input closed too.
  closeInput();
  if (!started) return kMidiFailed;
  return api == MidiApi::Simulated ? simOpenInput(sim, index, handler, context)
                                   : rtOpenInput(*rt, index, handler, context);
}

void MidiService::closeInput() {
  if (!started) return;
  if (api == MidiApi::Simulated)
    simCloseInput(sim);
  else
    rtCloseInput(*rt);
}

bool MidiService::outputHeld(int index) {
  if (!started) return false;
  return api == MidiApi::Simulated ? simOutputHeld(sim, index) : rtOutputHeld(*rt, index);
}

int MidiService::openOutput(int index) {
  if (!started) return kMidiFailed;
  return api == MidiApi::Simulated ? simOpenOutput(sim, index) : rtOpenOutput(*rt, index);
}

int MidiService::prepareOutput() {
  if (!started) return kMidiInvalidHandle;
  return api == MidiApi::Simulated ? simPrepareOutput(sim) : rtPrepareOutput(*rt);
}

void MidiService::closeOutput() {
  if (!started) return;
  if (api == MidiApi::Simulated)
    simCloseOutput(sim);
  else
    rtCloseOutput(*rt);
}

int MidiService::send(MidiLane lane, uint32_t packed) {
  const int length = shortMessageLength(static_cast<uint8_t>(packed & 0xFF));
  // A data byte or system-exclusive status in the low byte is dropped, yet reported as success.
  if (length == 0) return kMidiOk;
  return api == MidiApi::Simulated ? simSend(sim, lane, packed, length) : rtSend(rt, lane, packed, length);
}

void MidiService::simulateInput(uint32_t packed) {
  if (!started || api != MidiApi::Simulated || sim.openInputIndex < 0) return;
  simDeliver(sim, packed);
}

}  // namespace platform
