// The relay-card bus behind the parallel port. A card byte is latched by a
// fixed dance of the control lines around the address and the data on the
// data lines; key contacts are read back four status lines at a time.
#include "organ/RelayBus.h"

#include <algorithm>

#include "organ/Organ.h"
#include "platform/Clock.h"
#include "platform/Port.h"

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
// each next byte one address lower. An organ of fewer keyboards has no
// contacts wired for the others: their read would only cost bus time.
constexpr int kInputKeyboards = 3;
constexpr uint8_t kInputStart[kInputKeyboards] = {0xFF, 0xF7, 0xEF};
constexpr uint8_t kCtlReadSelect = 0x01;
constexpr uint8_t kCtlReadHigh = 0x0B;   // status lines carry the high nibble
constexpr uint8_t kStatusLines = 0xF0;
constexpr uint64_t kTopByte = 0xFFull << 56;  // keys 56..63: no contacts wired

constexpr int kBytesPerMask = 8;
constexpr uint8_t kSubAddressBits = 0xF8;

uint64_t nowUs(const RelayBus& bus) {
  return bus.hooks.nowUs ? bus.hooks.nowUs(bus.hooks.context) : platform::steadyUs();
}

bool inputWaiting(const RelayBus& bus) { return bus.hooks.inputWaiting && bus.hooks.inputWaiting(bus.hooks.context); }

// Every write goes out twice: the repetition is the bus timing the cards need.
inline void writeTwice(platform::Port& port, PortRegister reg, uint8_t value) {
  platform::portWrite(port, reg, value);
  platform::portWrite(port, reg, value);
}

void cardByte(platform::Port& port, uint8_t address, uint8_t data, uint8_t base) {
  writeTwice(port, PortRegister::Control, base | kCtlIdle);
  writeTwice(port, PortRegister::Data, address);
  writeTwice(port, PortRegister::Control, base | kCtlAddressStrobe);
  writeTwice(port, PortRegister::Control, base | kCtlIdle);
  writeTwice(port, PortRegister::Data, data);
  writeTwice(port, PortRegister::Control, base | kCtlDataStrobe);
  writeTwice(port, PortRegister::Control, base | kCtlIdle);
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

// One card byte as the bus carries it.
struct CardByte {
  uint8_t address = 0, data = 0, base = 0;
};

// The card bytes that carry a rank's mask, in the order the card expects
// them; none for a card the bus does not drive.
int rankBytes(const OutputRank& rank, uint64_t mask, CardByte out[kBytesPerMask]) {
  uint8_t m[kBytesPerMask];
  for (int k = 0; k < kBytesPerMask; ++k) m[k] = static_cast<uint8_t>(mask >> (8 * k));
  const uint8_t a = static_cast<uint8_t>(rank.cardAddress);
  switch (rank.cardType) {
    case kCard1x64: {
      uint8_t t[kBytesPerMask];
      transposeBytes(m, t);
      for (int k = 0; k < kBytesPerMask; ++k) out[k] = {static_cast<uint8_t>(a & (kSubAddressBits | k)), t[7 - k], 0};
      return kBytesPerMask;
    }
    case kCard2x64: {
      const int half = (rank.cardAddress >> kHalfShift) & 3;
      if (half != kHalfUpper && half != kHalfLower) return 0;  // halves 2 and 3 are not driven
      const uint8_t base = half == kHalfUpper ? kCtlBaseUpperHalf : kCtlBaseLowerHalf;
      for (int k = 0; k < kBytesPerMask; ++k) out[k] = {static_cast<uint8_t>(a & (kSubAddressBits | k)), m[7 - k], base};
      return kBytesPerMask;
    }
    case kCard4x64:
      for (int k = 0; k < kBytesPerMask; ++k) out[k] = {static_cast<uint8_t>(a & (0xFF - k)), m[k], 0};
      return kBytesPerMask;
    default:  // CARTE3X64 and unknown words drive nothing
      return 0;
  }
}

// A rank's eight writes reach eight different bytes of its card only when
// the card address ends in 111. Otherwise several share a byte, the last
// one latched wins, and a byte written alone could undo another: such a
// rank goes out whole.
bool bytesApart(const OutputRank& rank) { return (rank.cardAddress & 7) == 7; }

// One byte of key contacts: the high nibble, then the low nibble, both on
// status lines 4..7; the contacts are wired in swapped pairs.
uint8_t readContacts(platform::Port& port, uint8_t address) {
  platform::portWrite(port, PortRegister::Data, address);
  platform::portWrite(port, PortRegister::Control, kCtlReadSelect);
  platform::portWrite(port, PortRegister::Control, kCtlIdle);
  platform::portWrite(port, PortRegister::Control, kCtlReadHigh);
  const uint8_t high = platform::portRead(port, PortRegister::Status) & kStatusLines;
  platform::portWrite(port, PortRegister::Control, kCtlIdle);
  const uint8_t low = platform::portRead(port, PortRegister::Status) & kStatusLines;
  const uint8_t v = high | (low >> 4);
  return static_cast<uint8_t>(((v & 0xAA) >> 1) | ((v & 0x55) << 1));
}

// Between its age and its limit, input may put a rank's refresh off. A
// refresh stretched a little keeps its limit, as long as this much room is
// left for input; stretched further, no card can be refreshed within 20 ms
// anyway, and input keeps its whole room (a smaller one would let ranks
// pile up past the limit, to be written in a row with notes waiting).
constexpr uint64_t kInputRoomUs = 2000;

// Whether the rank's card hangs on this bus.
bool onBus(const RelayBus& bus, const OutputRank& rank) { return rank.bus == bus.number; }

// How many ranks this bus sweeps.
int ranksOn(const RelayBus& bus, const Organ& o) {
  int n = 0;
  for (int r = 0; r < o.rankCount; ++r) n += onBus(bus, o.ranks[r]);
  return n;
}

// The refresh age and its limit on this port: as set, unless a sweep of
// every rank of the bus takes longer than three quarters of the age.
uint64_t refreshAgeUs(const RelayBus& bus, int ranks) {
  const uint64_t rank = bus.rankTime.us();
  if (rank == RankTime::kUnknown) return kRelayRefreshUs;
  return std::max(kRelayRefreshUs, rank * static_cast<uint64_t>(ranks) * 4 / 3);
}
uint64_t refreshLimitUs(const RelayBus& bus, int ranks) {
  const uint64_t age = refreshAgeUs(bus, ranks);
  if (age + kInputRoomUs <= kRelayRefreshLimitUs) return kRelayRefreshLimitUs;
  return age + (kRelayRefreshLimitUs - kRelayRefreshUs);
}

// A played note changes a byte or two of a rank: only those go out, each a
// whole bus cycle, and the card holds the new mask at once. The rank's
// refresh time stays that of its last whole write.
void writeChangedBytes(RelayBus& bus, Organ& o, int r) {
  RankMask& m = o.m_som[r];
  CardByte now[kBytesPerMask], before[kBytesPerMask];
  const int n = rankBytes(o.ranks[r], m.mask, now);
  rankBytes(o.ranks[r], m.sent, before);
  for (int k = 0; k < n; ++k)
    if (now[k].data != before[k].data) cardByte(bus.port, now[k].address, now[k].data, now[k].base);
  m.sent = m.mask;
}

// The refresh of a rank, from the byte where it last gave way: a note
// played meanwhile waits one byte, not a whole rank. A rank whose writes
// share card bytes gives way only before its first byte: stopped half-way,
// a shared byte would keep an earlier write's data. The rank counts as
// refreshed from the moment its refresh began. Returns false when it gave
// way.
template <typename GiveWay>
bool refreshRank(RelayBus& bus, Organ& o, int r, const GiveWay& giveWay) {
  RankMask& m = o.m_som[r];
  CardByte bytes[kBytesPerMask];
  const int n = rankBytes(o.ranks[r], m.mask, bytes);
  const bool fromTheStart = m.refreshed == 0;
  const uint64_t began = nowUs(bus);
  if (fromTheStart) m.refreshStartUs = began;
  for (int k = m.refreshed; k < n; ++k) {
    if ((k == 0 || bytesApart(o.ranks[r])) && giveWay()) {
      m.refreshed = static_cast<uint8_t>(k);
      return false;
    }
    cardByte(bus.port, bytes[k].address, bytes[k].data, bytes[k].base);
  }
  m.sent = m.mask;
  m.sentAtUs = m.refreshStartUs;
  m.refreshed = 0;
  // Only a rank written in one go tells the port's speed.
  if (fromTheStart && n != 0) bus.rankTime.add(nowUs(bus) - began);
  return true;
}

// A rank goes out whole, from its first byte, without giving way: a card
// never written, or a change to a rank whose writes share card bytes.
void writeRank(RelayBus& bus, Organ& o, int r) {
  o.m_som[r].refreshed = 0;
  refreshRank(bus, o, r, [] { return false; });
}

// The rank of this bus whose card got it longest ago (the first declared
// among equals); -1 when no rank is on the bus.
int oldestRank(const RelayBus& bus, const Organ& o) {
  int oldest = -1;
  for (int r = 0; r < o.rankCount; ++r)
    if (onBus(bus, o.ranks[r]) && (oldest < 0 || o.m_som[r].sentAtUs < o.m_som[oldest].sentAtUs)) oldest = r;
  return oldest;
}

}  // namespace

void RankTime::add(uint64_t us) {
  recent_[next_] = us;
  next_ = (next_ + 1) % kKept;
  count_ = std::min(count_ + 1, kKept);
}

uint64_t RankTime::us() const {
  if (count_ == 0) return kUnknown;
  uint64_t sorted[kKept];
  std::copy(recent_, recent_ + count_, sorted);
  std::nth_element(sorted, sorted + count_ / 2, sorted + count_);
  return sorted[count_ / 2];
}

bool relayPortUsable(const RelayBus& bus) { return platform::portOpen(bus.port); }

void forgetRelayBusTiming(RelayBus& bus) { bus.rankTime.forget(); }

void writeCardByte(RelayBus& bus, Organ&, uint8_t address, uint8_t data, uint8_t controlBase) {
  if (relayPortUsable(bus)) cardByte(bus.port, address, data, controlBase);
}

void sendRelayOutputs(RelayBus& bus, Organ& o) {
  if (!relayPortUsable(bus) || !o.ranks || !o.m_som || o.rankCount <= 0) return;
  // What the organist just did reaches its pipes before anything else: the
  // card bytes that changed, rank by rank; a card never written gets its
  // whole rank.
  for (int r = 0; r < o.rankCount; ++r) {
    if (!onBus(bus, o.ranks[r])) continue;
    const RankMask& m = o.m_som[r];
    if (m.sentAtUs == kNeverSent || (m.sent != m.mask && !bytesApart(o.ranks[r])))
      writeRank(bus, o, r);
    else if (m.sent != m.mask)
      writeChangedBytes(bus, o, r);
  }
  // The refresh: cards latch what they are sent, yet expect it again and
  // again (one that missed a byte, or was powered on late, is put right).
  // One sweep at most: a port too slow for the organ (a whole sweep longer
  // than the limit) must still let the loop route and draw between sweeps.
  const bool contacts = (o.outputFlags & kReadPortInputs) != 0;
  const int ranks = ranksOn(bus, o);
  const uint64_t start = nowUs(bus);
  const uint64_t due = refreshAgeUs(bus, ranks), limit = refreshLimitUs(bus, ranks);
  for (int written = 0; written < ranks; ++written) {
    const int r = oldestRank(bus, o);
    if (nowUs(bus) - o.m_som[r].sentAtUs < due) break;
    const auto giveWay = [&] {
      const uint64_t now = nowUs(bus);
      return now - o.m_som[r].sentAtUs < limit && (inputWaiting(bus) || (contacts && now - start >= kContactsPollUs));
    };
    if (!refreshRank(bus, o, r, giveWay)) break;
  }
}

uint64_t nextRelayRefreshUs(const RelayBus& bus, const Organ& o) {
  if (!o.ranks || !o.m_som || o.rankCount <= 0) return ~uint64_t{0};
  const int r = oldestRank(bus, o);
  if (r < 0) return ~uint64_t{0};
  const uint64_t oldest = o.m_som[r].sentAtUs;
  return oldest == kNeverSent ? 0 : oldest + refreshAgeUs(bus, ranksOn(bus, o));
}

void readPortInputs(RelayBus& bus, Organ& o) {
  if (!relayPortUsable(bus)) return;
  const int wired = std::clamp(o.keyboardCount, 0, kInputKeyboards);
  for (int kb = 0; kb < wired; ++kb) {
    uint64_t keys = 0;
    for (int i = 0; i < kBytesPerMask; ++i) keys |= uint64_t{readContacts(bus.port, static_cast<uint8_t>(kInputStart[kb] - i))} << (8 * i);
    // The contacts are the port's own keys: what MIDI or the screen hold
    // on these keyboards stays theirs.
    o.heldKeys[kKeysPort][kb].store(keys | kTopByte, std::memory_order_relaxed);
  }
}
