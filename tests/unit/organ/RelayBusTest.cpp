// The relay-card bus and the key contacts, on the simulated port.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "organ/Organ.h"
#include "organ/RelayBus.h"
#include "platform/Port.h"
#include "support/TestSupport.h"

namespace {

using platform::PortAccess;
using platform::PortRegister;

// One card byte as the bus carried it.
struct CardWrite {
  int address, data, controlBase;
  bool operator==(const CardWrite&) const = default;
};

std::ostream& operator<<(std::ostream& os, const CardWrite& w) {
  return os << std::hex << "(" << w.address << ", " << w.data << ", base " << w.controlBase << ")";
}

constexpr int kWritesPerByte = 14;

// The bus of the test, on the simulated port.
struct SimPort : testing::Test {
  RelayBus bus;
  void SetUp() override {
    ASSERT_TRUE(platform::openPort(bus.port, platform::PortBackend::Simulated, 0x378, nullptr));
    bus.port.recordLimit = 100000;
  }
  void TearDown() override { platform::closePort(bus.port); }

  std::vector<CardWrite> cardWrites() const { return cardWrites(bus.port); }
  // Checks that the writes are whole fourteen-write bus cycles and decodes them.
  static std::vector<CardWrite> cardWrites(const platform::Port& port) {
    const auto& w = port.recorded;
    EXPECT_EQ(w.size() % kWritesPerByte, 0u);
    std::vector<CardWrite> out;
    for (size_t i = 0; i + kWritesPerByte <= w.size(); i += kWritesPerByte) {
      const int base = w[i].value & 0x08;
      const PortAccess expected[kWritesPerByte] = {
          {true, PortRegister::Control, uint8_t(base | 3)}, {true, PortRegister::Control, uint8_t(base | 3)},
          {true, PortRegister::Data, w[i + 2].value},        {true, PortRegister::Data, w[i + 2].value},
          {true, PortRegister::Control, uint8_t(base | 1)}, {true, PortRegister::Control, uint8_t(base | 1)},
          {true, PortRegister::Control, uint8_t(base | 3)}, {true, PortRegister::Control, uint8_t(base | 3)},
          {true, PortRegister::Data, w[i + 8].value},        {true, PortRegister::Data, w[i + 8].value},
          {true, PortRegister::Control, uint8_t(base | 7)}, {true, PortRegister::Control, uint8_t(base | 7)},
          {true, PortRegister::Control, uint8_t(base | 3)}, {true, PortRegister::Control, uint8_t(base | 3)},
      };
      for (int j = 0; j < kWritesPerByte; ++j) {
        EXPECT_TRUE(w[i + j].write && w[i + j].reg == expected[j].reg && w[i + j].value == expected[j].value)
            << "write " << i + j;
      }
      out.push_back(CardWrite{w[i + 2].value, w[i + 8].value, base});
    }
    return out;
  }
};

// Organ with one rank per case, all silent except the pipes given.
struct OneRank {
  Organ organ;
  OneRank(int cardType, int cardAddress, std::vector<int> pipes) {
    organ.rankCount = 1;
    organ.ranks.reset(new OutputRank[1]);
    organ.m_som.reset(new RankMask[1]);
    organ.ranks[0].cardType = static_cast<CardType>(cardType);
    organ.ranks[0].cardAddress = cardAddress;
    for (int p : pipes) organ.m_som[0].mask &= ~(uint64_t{1} << p);
  }
};

TEST_F(SimPort, WriteCardByteIsTheFourteenWriteCycle) {
  Organ o;
  writeCardByte(bus, o, 0x1F, 0xA5, 8);
  ASSERT_EQ(bus.port.recorded.size(), 14u);
  const uint8_t values[] = {0x0B, 0x0B, 0x1F, 0x1F, 0x09, 0x09, 0x0B, 0x0B, 0xA5, 0xA5, 0x0F, 0x0F, 0x0B, 0x0B};
  for (int i = 0; i < 14; ++i) EXPECT_EQ(bus.port.recorded[i].value, values[i]) << i;
  EXPECT_EQ(cardWrites(), (std::vector<CardWrite>{{0x1F, 0xA5, 8}}));
}

TEST_F(SimPort, EachCardTypeAddressesItsBytes) {
  struct Case {
    const char* what;
    int type, address;
    std::vector<int> pipes;
    std::vector<CardWrite> writes;
  };
  const std::vector<Case> cases = {
      {"CARTE4X64 counts sub-addresses down, pipes 0..7 first", 4, 0x1F, {0},
       {{0x1F, 0xFE, 0}, {0x1E, 0xFF, 0}, {0x1D, 0xFF, 0}, {0x1C, 0xFF, 0},
        {0x1B, 0xFF, 0}, {0x1A, 0xFF, 0}, {0x19, 0xFF, 0}, {0x18, 0xFF, 0}}},
      {"CARTE1X64 sends the transposed matrix", 1, 0x0F, {0, 9, 63},
       {{0x08, 0xFE, 0}, {0x09, 0xFF, 0}, {0x0A, 0xFF, 0}, {0x0B, 0xFF, 0},
        {0x0C, 0xFF, 0}, {0x0D, 0xFF, 0}, {0x0E, 0xBF, 0}, {0x0F, 0x7F, 0}}},
      {"CARTE2X64 upper half: control base 0, pipes 56..63 first", 2, 0x10F, {56, 0},
       {{0x08, 0xFE, 0}, {0x09, 0xFF, 0}, {0x0A, 0xFF, 0}, {0x0B, 0xFF, 0},
        {0x0C, 0xFF, 0}, {0x0D, 0xFF, 0}, {0x0E, 0xFF, 0}, {0x0F, 0xFE, 0}}},
      {"CARTE2X64 lower half: control base 8", 2, 0x00F, {8},
       {{0x08, 0xFF, 8}, {0x09, 0xFF, 8}, {0x0A, 0xFF, 8}, {0x0B, 0xFF, 8},
        {0x0C, 0xFF, 8}, {0x0D, 0xFF, 8}, {0x0E, 0xFE, 8}, {0x0F, 0xFF, 8}}},
      {"CARTE4X64 at an address not ending in 111 shares sub-addresses", 4, 0x1A, {},
       {{0x1A, 0xFF, 0}, {0x1A, 0xFF, 0}, {0x18, 0xFF, 0}, {0x18, 0xFF, 0},
        {0x1A, 0xFF, 0}, {0x1A, 0xFF, 0}, {0x18, 0xFF, 0}, {0x18, 0xFF, 0}}},
      {"CARTE2X64 half 2 is not driven", 2, 0x20F, {0}, {}},
      {"CARTE2X64 half 3 is not driven", 2, 0x30F, {0}, {}},
      {"CARTE3X64 is not driven", 5, 0x0F, {0}, {}},
      {"an unknown card word drives nothing", 0, 0x0F, {0}, {}},
  };
  for (const Case& c : cases) {
    bus.port.recorded.clear();
    OneRank r(c.type, c.address, c.pipes);
    sendRelayOutputs(bus, r.organ);
    EXPECT_EQ(cardWrites(), c.writes) << c.what;
  }
}

// The bus on a clock of the test's own, with input waiting when it says.
struct TimedBus : SimPort {
  Organ o;
  uint64_t clockUs = 1000000;
  bool input = false;
  // Input arrives once the port has seen this many accesses.
  size_t inputAfterAccesses = ~size_t{0};
  // The clock moves on by stepUs at each reading, and the port costs costUs
  // an access; once, after stallAfter accesses, the loop stalls for stallUs.
  uint64_t stepUs = 0, costUs = 0, stallAfter = 0, stallUs = 0;

  static TimedBus& of(void* context) { return *static_cast<TimedBus*>(context); }
  void SetUp() override {
    SimPort::SetUp();
    bus.hooks.context = this;
    bus.hooks.nowUs = [](void* t) {
      TimedBus& b = of(t);
      const uint64_t accesses = b.bus.port.recorded.size();
      b.clockUs += b.stepUs;
      return b.clockUs + accesses * b.costUs + (accesses > b.stallAfter ? b.stallUs : 0);
    };
    bus.hooks.inputWaiting = [](void* t) {
      const TimedBus& b = of(t);
      return b.input || b.bus.port.recorded.size() >= b.inputAfterAccesses;
    };
    o.rankCount = 4;
    o.ranks.reset(new OutputRank[4]);
    o.m_som.reset(new RankMask[4]);
    for (int r = 0; r < 4; ++r) {
      o.ranks[r].cardType = kCard4x64;
      o.ranks[r].cardAddress = 0x0F + 8 * r;
    }
  }

  // What one call writes, in order: a rank's number for the whole rank (its
  // eight bytes in a row), "r:a" for card byte a of rank r alone.
  std::vector<std::string> sendAt(uint64_t ms) { return sendAt(bus, ms); }
  std::vector<std::string> sendAt(RelayBus& on, uint64_t ms) {
    clockUs = 1000000 + ms * 1000;
    on.port.recorded.clear();
    sendRelayOutputs(on, o);
    std::vector<std::string> out;
    const auto writes = cardWrites(on.port);
    for (size_t i = 0; i < writes.size();) {
      const int rank = writes[i].address / 8 - 1;  // CARTE4X64 at 0F + 8r counts down from it
      size_t n = 0;
      while (i + n < writes.size() && writes[i + n].address == 0x0F + 8 * rank - static_cast<int>(n) && n < 8) ++n;
      if (n == 8 && writes[i].address == 0x0F + 8 * rank) {
        out.push_back(std::to_string(rank));
        i += 8;
      } else {
        char byte[16];
        std::snprintf(byte, sizeof byte, "%d:%02X", rank, writes[i].address);
        out.push_back(byte);
        ++i;
      }
    }
    return out;
  }
};

// The refresh and its limit in ms.
constexpr uint64_t kDue = kRelayRefreshUs / 1000;
constexpr uint64_t kLimit = kRelayRefreshLimitUs / 1000;

// A change is written as the card bytes it changed; the rank's refresh time
// stays that of its last whole write.
TEST_F(TimedBus, ChangedBytesFirstThenTheRefreshOldestFirst) {
  using V = std::vector<std::string>;
  EXPECT_EQ(sendAt(0), (V{"0", "1", "2", "3"})) << "a card never written gets its rank at once";
  EXPECT_EQ(sendAt(1), V{}) << "nothing changed, nothing due";
  o.m_som[2].mask = ~uint64_t{4};  // pipe 2: the byte of pipes 0..7, first on a CARTE4X64
  EXPECT_EQ(sendAt(3), V{"2:1F"});
  o.m_som[3].mask = ~(uint64_t{1} << 63 | uint64_t{1} << 20);  // a chord: two bytes of rank 3
  EXPECT_EQ(sendAt(5), (V{"3:25", "3:20"}));
  EXPECT_EQ(sendAt(kDue - 1), V{});
  EXPECT_EQ(sendAt(kDue), (V{"0", "1", "2", "3"})) << "every rank falls due, played or not";
  // A change goes before the refresh of an older rank.
  o.m_som[1].mask = ~uint64_t{2};
  o.m_som[0].mask = ~uint64_t{2};
  EXPECT_EQ(sendAt(2 * kDue - 1), (V{"0:0F", "1:17"}));
  EXPECT_EQ(sendAt(2 * kDue), (V{"0", "1", "2", "3"}));
}

TEST_F(TimedBus, RefreshGivesWayToInputUntilARankGrowsTooOld) {
  using V = std::vector<std::string>;
  sendAt(0);
  o.m_som[3].mask = ~uint64_t{1};
  EXPECT_EQ(sendAt(4), V{"3:27"});
  input = true;
  // Due, but input waits: only what changed goes out.
  o.m_som[2].mask = ~uint64_t{1};
  EXPECT_EQ(sendAt(kDue), V{"2:1F"});
  EXPECT_EQ(sendAt(kLimit - 1), V{});
  // Too old to wait any longer, input or not: all four, oldest first.
  EXPECT_EQ(sendAt(kLimit), (V{"0", "1", "2", "3"}));
  input = false;
  EXPECT_EQ(sendAt(kLimit + 2), V{});
  // The loop wakes for the next rank due: rank 0, refreshed at the limit.
  EXPECT_EQ(nextRelayRefreshUs(bus, o), 1000000u + kRelayRefreshLimitUs + kRelayRefreshUs);
}

// Input that arrives during a refresh waits one card byte: the refresh
// gives way between two bytes and takes the rank up there on the next call,
// after what changed. A rank whose writes share card bytes goes on to its
// end (stopped half-way, a shared byte would hold an earlier write's data).
TEST_F(TimedBus, TheRefreshGivesWayBetweenTwoBytes) {
  using V = std::vector<std::string>;
  sendAt(0);
  inputAfterAccesses = 3 * 14;
  EXPECT_EQ(sendAt(kDue), (V{"0:0F", "0:0E", "0:0D"}));
  inputAfterAccesses = ~size_t{0};
  o.m_som[2].mask = ~uint64_t{1};
  EXPECT_EQ(sendAt(kDue + 1), (V{"2:1F", "0:0C", "0:0B", "0:0A", "0:09", "0:08", "1", "2", "3"}));
  EXPECT_EQ(nextRelayRefreshUs(bus, o), 1000000u + 2 * kRelayRefreshUs) << "rank 0 counts from the start of its refresh";

  o.ranks[0].cardAddress = 0x0A;
  inputAfterAccesses = 3 * 14;
  bus.port.recorded.clear();
  clockUs = 1000000 + 2 * kRelayRefreshUs;
  sendRelayOutputs(bus, o);
  EXPECT_EQ(cardWrites().size(), 8u);
}

// Where the eight writes of a rank share card bytes (an address not ending
// in 111), the last write to a byte is what the card keeps: a change
// rewrites the whole rank, in order, so that no byte undoes another.
TEST_F(TimedBus, ARankWhoseWritesShareCardBytesChangesWhole) {
  o.ranks[1].cardAddress = 0x1A;
  sendAt(0);
  o.m_som[1].mask = ~uint64_t{1};
  clockUs += 1000;
  bus.port.recorded.clear();
  sendRelayOutputs(bus, o);
  const auto writes = cardWrites();
  ASSERT_EQ(writes.size(), 8u);
  EXPECT_EQ(writes[0], (CardWrite{0x1A, 0xFE, 0}));
  EXPECT_EQ(writes[7], (CardWrite{0x18, 0xFF, 0}));
}

// A port so slow that every rank is past the limit again by the time the
// sweep ends: one sweep a call, so that the loop goes on. The sweep is of
// the ranks on the bus.
TEST_F(TimedBus, OneSweepACallWhenThePortCannotKeepUp) {
  for (const bool halfElsewhere : {false, true}) {
    o.ranks[1].bus = o.ranks[3].bus = halfElsewhere ? 1 : 0;
    for (int r = 0; r < 4; ++r) o.m_som[r] = RankMask{};
    forgetRelayBusTiming(bus);
    stepUs = 0;
    sendAt(0);
    stepUs = kRelayRefreshLimitUs;
    bus.port.recorded.clear();
    sendRelayOutputs(bus, o);
    EXPECT_EQ(cardWrites().size(), (halfElsewhere ? 2u : 4u) * 8) << halfElsewhere;
  }
}

// The refresh follows the port's speed: a port too slow to write every rank
// of its bus in three quarters of the refresh age stretches it, but one
// stalled rank (the loop lost its core) does not stretch it past 20 ms, nor
// does a stretch that leaves the 18 ms limit room.
TEST_F(TimedBus, TheRefreshFollowsThePortNotAStall) {
  struct Case {
    const char* what;
    uint64_t costUs, stallUs, minAgeUs, maxAgeUs;
    bool halfElsewhere;  // ranks 1 and 3 on another bus
  };
  const Case cases[] = {
      // 112 accesses a rank: 2.6 ms, a sweep of the four 10.3 ms.
      {"a port the refresh keeps up with", 23, 0, kRelayRefreshUs, kRelayRefreshUs * 11 / 10, false},
      {"the same port, a rank stalled 40 ms", 23, 40000, kRelayRefreshUs, 16000, false},
      // 6.7 ms a rank: a sweep of 26.9 ms, refreshed every 35.8 ms.
      {"a port too slow for the organ", 60, 0, 35000, 36500, false},
      // Its sweep is of two ranks: 13.4 ms, refreshed every 17.9 ms.
      {"the same port, half the ranks on another bus", 60, 0, 17500, 18500, true},
  };
  for (const Case& c : cases) {
    o.ranks[1].bus = o.ranks[3].bus = c.halfElsewhere ? 1 : 0;
    forgetRelayBusTiming(bus);
    for (int r = 0; r < 4; ++r) o.m_som[r].sentAtUs = kNeverSent;
    costUs = c.costUs;
    stallUs = c.stallUs;
    stallAfter = 112 + 56;  // in the middle of the second rank
    bus.port.recorded.clear();
    sendRelayOutputs(bus, o);
    uint64_t oldest = o.m_som[0].sentAtUs;
    for (int r = 1; r < 4; ++r) oldest = std::min(oldest, o.m_som[r].sentAtUs);
    const uint64_t age = nextRelayRefreshUs(bus, o) - oldest;
    EXPECT_GE(age, c.minAgeUs) << c.what;
    EXPECT_LE(age, c.maxAgeUs) << c.what;
    // The loop wakes then, and the oldest rank goes out then, not later.
    for (const uint64_t at : {age - 1, age}) {
      bus.port.recorded.clear();
      clockUs = oldest + at;
      sendRelayOutputs(bus, o);
      EXPECT_EQ(cardWrites().empty(), at < age) << c.what << " at " << at;
    }
  }
  // Stretched a little, the refresh keeps its limit: with input waiting all
  // along, the oldest rank still goes out at 18 ms.
  o.ranks[1].bus = o.ranks[3].bus = 0;
  forgetRelayBusTiming(bus);
  for (int r = 0; r < 4; ++r) o.m_som[r].sentAtUs = kNeverSent;
  costUs = 23;
  stallUs = 0;
  bus.port.recorded.clear();
  sendRelayOutputs(bus, o);
  const uint64_t oldest = o.m_som[0].sentAtUs;
  input = true;
  for (const uint64_t at : {kRelayRefreshLimitUs - 100, kRelayRefreshLimitUs}) {
    bus.port.recorded.clear();
    clockUs = oldest + at;
    sendRelayOutputs(bus, o);
    EXPECT_EQ(cardWrites().empty(), at < kRelayRefreshLimitUs) << at;
  }
}

// Each bus writes the ranks whose cards hang on it, and no other: the
// cards never written, the changes, the refresh and the wake for the next
// rank due are each bus's own. A bus that no rank names writes nothing.
TEST_F(TimedBus, EachBusDrivesItsOwnRanks) {
  using V = std::vector<std::string>;
  RelayBus second, third;
  second.number = 1;
  third.number = 2;
  for (RelayBus* b : {&second, &third}) {
    b->hooks = bus.hooks;
    ASSERT_TRUE(platform::openPort(b->port, platform::PortBackend::Simulated, 0x278, nullptr));
    b->port.recordLimit = 100000;
  }
  o.ranks[1].bus = o.ranks[3].bus = 1;
  EXPECT_EQ(sendAt(bus, 0), (V{"0", "2"}));
  EXPECT_EQ(nextRelayRefreshUs(second, o), 0u) << "its cards were never written";
  EXPECT_EQ(sendAt(second, 1), (V{"1", "3"}));
  o.m_som[1].mask = ~uint64_t{1};
  o.m_som[2].mask = ~uint64_t{1};
  EXPECT_EQ(sendAt(bus, 2), V{"2:1F"});
  EXPECT_EQ(sendAt(second, 2), V{"1:17"});
  EXPECT_EQ(nextRelayRefreshUs(bus, o), 1000000u + kRelayRefreshUs);
  EXPECT_EQ(nextRelayRefreshUs(second, o), 1001000u + kRelayRefreshUs);
  EXPECT_EQ(sendAt(bus, kDue), (V{"0", "2"}));
  EXPECT_EQ(sendAt(second, kDue), V{}) << "due a millisecond later";
  EXPECT_EQ(sendAt(second, kDue + 1), (V{"1", "3"}));

  for (int r = 0; r < 4; ++r) o.m_som[r].mask = ~uint64_t{2};
  EXPECT_EQ(sendAt(third, kDue + 2), V{});
  EXPECT_TRUE(third.port.recorded.empty());
  EXPECT_EQ(nextRelayRefreshUs(third, o), ~uint64_t{0});
  platform::closePort(second.port);
  platform::closePort(third.port);
}

TEST_F(TimedBus, NothingWithoutThePort) {
  platform::closePort(bus.port);
  bus.port.recorded.clear();
  sendRelayOutputs(bus, o);
  writeCardByte(bus, o, 1, 2, 0);
  o.keyboardCount = 1;
  readPortInputs(bus, o);
  EXPECT_TRUE(bus.port.recorded.empty());
  EXPECT_FALSE(relayPortUsable(bus));
}

TEST_F(SimPort, KeyContactsAreReadByNibblesWithPairsSwapped) {
  Organ o;
  o.keyboardCount = 2;  // keyboard 2 has no contacts wired: not read
  o.heldKeys[kKeysConsole][1] = 0;    // what MIDI holds stays MIDI's
  o.heldKeys[kKeysPort][2] = 0;       // not read: untouched
  // Two status reads per byte (high nibble, then low), 8 bytes per keyboard.
  std::vector<uint8_t> status(48, 0xF0);
  status[0] = 0xA0;  // keyboard 0, byte 0: 0xA5 read, 0x5A after the swap
  status[1] = 0x50;
  status[14] = 0x00;  // keyboard 0, byte 7: every contact closed, yet forced released
  status[15] = 0x00;
  status[16 + 6] = 0x10;  // keyboard 1, byte 3: 0x10 read, 0x20 after the swap
  status[16 + 7] = 0x00;
  platform::queueStatus(bus.port, status);
  readPortInputs(bus, o);
  EXPECT_EQ(o.heldKeys[kKeysPort][0].load(), 0xFFFFFFFFFFFFFF5Aull);
  EXPECT_EQ(o.heldKeys[kKeysPort][1].load(), 0xFFFFFFFF20FFFFFFull);
  EXPECT_EQ(o.heldKeys[kKeysPort][2].load(), 0u);
  EXPECT_EQ(o.heldKeys[kKeysConsole][1].load(), 0u);
  EXPECT_EQ(playedKeys(o, 1), 0u);

  // The access pattern of one byte, and the addresses of each keyboard's bytes.
  const auto& w = bus.port.recorded;
  ASSERT_EQ(w.size(), 2u * 8 * 7);
  const PortAccess firstByte[] = {
      {true, PortRegister::Data, 0xFF},    {true, PortRegister::Control, 0x01}, {true, PortRegister::Control, 0x03},
      {true, PortRegister::Control, 0x0B}, {false, PortRegister::Status, 0xA0}, {true, PortRegister::Control, 0x03},
      {false, PortRegister::Status, 0x50},
  };
  for (int j = 0; j < 7; ++j)
    EXPECT_TRUE(w[j].write == firstByte[j].write && w[j].reg == firstByte[j].reg && w[j].value == firstByte[j].value)
        << "access " << j;
  const int firstAddress[] = {0xFF, 0xF7};
  for (int kb = 0; kb < 2; ++kb)
    for (int i = 0; i < 8; ++i) EXPECT_EQ(w[(kb * 8 + i) * 7].value, firstAddress[kb] - i);

  // Once the scripted bytes are used up the contacts read open. Three
  // keyboards at most are on the port.
  o.heldKeys[kKeysPort][0] = 0;
  o.keyboardCount = 8;
  bus.port.recorded.clear();
  readPortInputs(bus, o);
  EXPECT_EQ(o.heldKeys[kKeysPort][0].load(), kAllReleased);
  EXPECT_EQ(bus.port.recorded.size(), 3u * 8 * 7);
}

TEST_F(SimPort, AccessLogHasOneLinePerAccess) {
  const std::string path = makeScratchDir("relay-port-log") + "/port.log";
  ASSERT_TRUE(platform::openPortLog(bus.port, path));
  platform::queueStatus(bus.port, {0xA0});
  platform::portWrite(bus.port, PortRegister::Data, 0x1F);
  platform::portWrite(bus.port, PortRegister::Control, 0x03);
  EXPECT_EQ(platform::portRead(bus.port, PortRegister::Status), 0xA0);
  std::fclose(bus.port.log);
  bus.port.log = nullptr;
  EXPECT_EQ(readText(path), "W D 1F\nW C 03\nR S A0\n");
}

}  // namespace
