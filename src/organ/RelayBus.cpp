// The relay-card bus behind the parallel port. A card byte is latched by a
// fixed dance of the control lines around the address and the data on the
// data lines; key contacts are read back four status lines at a time.
#include "organ/RelayBus.h"

#include "organ/Organ.h"
#include "platform/Port.h"

std::atomic<bool> gPortUnavailable{false};

namespace {

using platform::PortRegister;

// Control lines of the bus cycle (low bits of the control register).
constexpr uint8_t kCtlIdle = 0x03;
constexpr uint8_t kCtlAddressStrobe = 0x01;
constexpr uint8_t kCtlDataStrobe = 0x07;
// Control base of the half of a CARTE2X64 selected by card address bits 8-9.
constexpr uint8_t kCtlBaseLowerHalf = 0x08;
constexpr uint8_t kCtlBaseUpperHalf = 0x00;
constexpr int kHalfShift = 8;
constexpr int kHalfUpper = 1;
constexpr int kHalfLower = 0;

// Key-contact read: addresses of the first byte of keyboards 0, 1 and 2,
// each next byte one address lower.
constexpr int kInputKeyboards = 3;
constexpr uint8_t kInputStart[kInputKeyboards] = {0xFF, 0xF7, 0xEF};
constexpr uint8_t kCtlReadSelect = 0x01;
constexpr uint8_t kCtlReadHigh = 0x0B;   // status lines carry the high nibble
constexpr uint8_t kStatusLines = 0xF0;
constexpr uint64_t kTopByte = 0xFFull << 56;  // keys 56..63: no contacts wired

constexpr int kBytesPerMask = 8;
constexpr uint8_t kSubAddressBits = 0xF8;

bool portUsable() { return !gPortUnavailable.load(std::memory_order_relaxed) && gPort.backend != platform::PortBackend::None; }

// Every write goes out twice: the repetition is the bus timing the cards need.
inline void writeTwice(PortRegister reg, uint8_t value) {
  platform::portWrite(gPort, reg, value);
  platform::portWrite(gPort, reg, value);
}

void cardByte(uint8_t address, uint8_t data, uint8_t base) {
  writeTwice(PortRegister::Control, base | kCtlIdle);
  writeTwice(PortRegister::Data, address);
  writeTwice(PortRegister::Control, base | kCtlAddressStrobe);
  writeTwice(PortRegister::Control, base | kCtlIdle);
  writeTwice(PortRegister::Data, data);
  writeTwice(PortRegister::Control, base | kCtlDataStrobe);
  writeTwice(PortRegister::Control, base | kCtlIdle);
}

// CARTE1X64 wants byte s to gather pipes s, 8 + s, ..., 56 + s, pipe s in its
// bit 7 and pipe 56 + s in its bit 0.
void transposeBytes(const uint8_t m[kBytesPerMask], uint8_t t[kBytesPerMask]) {
  for (int s = 0; s < kBytesPerMask; ++s) {
    uint8_t v = 0;
    for (int q = 0; q < kBytesPerMask; ++q) v |= static_cast<uint8_t>(((m[q] >> s) & 1) << (7 - q));
    t[s] = v;
  }
}

void sendRank(const OutputRank& rank, uint64_t mask) {
  uint8_t m[kBytesPerMask];
  for (int k = 0; k < kBytesPerMask; ++k) m[k] = static_cast<uint8_t>(mask >> (8 * k));
  const uint8_t a = static_cast<uint8_t>(rank.cardAddress);
  switch (rank.cardType) {
    case kCard1x64: {
      uint8_t t[kBytesPerMask];
      transposeBytes(m, t);
      for (int k = 0; k < kBytesPerMask; ++k) cardByte(a & (kSubAddressBits | k), t[7 - k], 0);
      break;
    }
    case kCard2x64: {
      const int half = (rank.cardAddress >> kHalfShift) & 3;
      if (half != kHalfUpper && half != kHalfLower) break;  // halves 2 and 3 are not driven
      const uint8_t base = half == kHalfUpper ? kCtlBaseUpperHalf : kCtlBaseLowerHalf;
      for (int k = 0; k < kBytesPerMask; ++k) cardByte(a & (kSubAddressBits | k), m[7 - k], base);
      break;
    }
    case kCard4x64:
      for (int k = 0; k < kBytesPerMask; ++k) cardByte(a & (0xFF - k), m[k], 0);
      break;
    default:  // CARTE3X64 and unknown words drive nothing
      break;
  }
}

// One byte of key contacts: the high nibble, then the low nibble, both on
// status lines 4..7; the contacts are wired in swapped pairs.
uint8_t readContacts(uint8_t address) {
  platform::portWrite(gPort, PortRegister::Data, address);
  platform::portWrite(gPort, PortRegister::Control, kCtlReadSelect);
  platform::portWrite(gPort, PortRegister::Control, kCtlIdle);
  platform::portWrite(gPort, PortRegister::Control, kCtlReadHigh);
  const uint8_t high = platform::portRead(gPort, PortRegister::Status) & kStatusLines;
  platform::portWrite(gPort, PortRegister::Control, kCtlIdle);
  const uint8_t low = platform::portRead(gPort, PortRegister::Status) & kStatusLines;
  const uint8_t v = high | (low >> 4);
  return static_cast<uint8_t>(((v & 0xAA) >> 1) | ((v & 0x55) << 1));
}

}  // namespace

void writeCardByte(Organ&, uint8_t address, uint8_t data, uint8_t controlBase) {
  if (portUsable()) cardByte(address, data, controlBase);
}

void sendRelayOutputs(Organ& o) {
  if (!portUsable() || !o.ranks || !o.m_som) return;
  for (int r = 0; r < o.rankCount; ++r) sendRank(o.ranks[r], o.m_som[r].mask);
}

void readPortInputs(Organ& o) {
  if (!portUsable()) return;
  for (int kb = 0; kb < kInputKeyboards; ++kb) {
    uint64_t keys = 0;
    for (int i = 0; i < kBytesPerMask; ++i) keys |= uint64_t{readContacts(static_cast<uint8_t>(kInputStart[kb] - i))} << (8 * i);
    // The port replaces whatever MIDI or the screen had set on these keyboards.
    o.clav64in[kb].store(keys | kTopByte, std::memory_order_relaxed);
  }
}
