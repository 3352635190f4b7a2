// When an idle main loop must run its next pass without any input: while the
// key contacts are read from the port it polls them every millisecond, the
// relay cards get their ranks again when they fall due, the pulse light
// changes on time, and otherwise the MIDI devices are checked now and then.
// And the relay bus as the loop drives it, read back from the port's record.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "app/Console.h"
#include "app/OrganLoading.h"
#include "midi/MidiIo.h"
#include "organ/Actions.h"
#include "organ/Organ.h"
#include "organ/RelayBus.h"
#include "platform/Files.h"
#include "platform/LoopWake.h"
#include "platform/Port.h"
#include "support/TestSupport.h"

namespace {

constexpr uint64_t kNow = 5005;

TEST(MainLoop, IdleDeadlineFollowsThePortTheCardsAndThePulse) {
  Organ o;
  RelayBus bus;
  o.rankCount = 1;
  o.ranks.reset(new OutputRank[1]);
  o.m_som.reset(new RankMask[1]);
  o.m_som[0].sentAtUs = (kNow + 5) * 1000 - kRelayRefreshUs;  // falls due at 5010
  struct Case {
    uint8_t outputFlags;
    bool portOpen;
    uint64_t after;
  } cases[] = {
      {0, true, 100},  // nothing due: the device check only
      {1, true, 5},    // relay cards: when the rank falls due
      {2, true, 1},    // key contacts: polled every millisecond
      {3, true, 1},
      {4, true, 100},  // the controller source is written at load, nothing runs
      {3, false, 100},  // no port: neither
  };
  for (const Case& c : cases) {
    o.outputFlags = c.outputFlags;
    if (c.portOpen) platform::openPort(bus.port, platform::PortBackend::Simulated, 0x378, nullptr);
    else platform::closePort(bus.port);
    EXPECT_EQ(loopDeadline(o, bus, kNow), kNow + c.after) << int{c.outputFlags} << " " << c.portOpen;
  }
  platform::openPort(bus.port, platform::PortBackend::Simulated, 0x378, nullptr);
  // A rank overdue, or never written: now.
  o.outputFlags = 1;
  o.m_som[0].sentAtUs = 1000;
  EXPECT_EQ(loopDeadline(o, bus, kNow), kNow);
  o.m_som[0].sentAtUs = kNeverSent;
  EXPECT_EQ(loopDeadline(o, bus, kNow), kNow);

  // The pulse: a period of 50 cs with its threshold at 30, the period begun
  // at 470 cs. At 500 cs (elapsed 30) the light turns on at 501 cs; at
  // 501 cs it turns off when the period ends, at 520 cs.
  o.outputFlags = 0;
  o.pulse = std::make_unique<PulseGenerator>();
  gPulseTiming = PulseTiming{50, 30, 470, 500};
  EXPECT_EQ(loopDeadline(o, bus, kNow), 5010u);
  gPulseTiming.clock = 501;
  EXPECT_EQ(loopDeadline(o, bus, 5015), 5115u);  // the device check comes first
  o.outputFlags = 1;
  o.m_som[0].sentAtUs = 5025 * 1000 - kRelayRefreshUs;
  EXPECT_EQ(loopDeadline(o, bus, 5015), 5025u);
  gPulseTiming.clock = 519;
  o.m_som[0].sentAtUs = 5205 * 1000 - kRelayRefreshUs;
  EXPECT_EQ(loopDeadline(o, bus, 5195), 5200u);
  // A change already due does not move the deadline into the past.
  gPulseTiming.clock = 530;
  EXPECT_EQ(loopDeadline(o, bus, 5305), 5305u);
  // The light waits while the menu lies over the panel.
  o.menuOpen = 1;
  o.outputFlags = 0;
  EXPECT_EQ(loopDeadline(o, bus, kNow), kNow + 100);
  platform::closePort(bus.port);
}

// The demo organ on the scripted backend's virtual clock, one millisecond a
// pass, Montre 8 drawn; its port's record, each access stamped with the
// virtual time of its pass.
struct DemoOnThePort : ::testing::Test {
  std::string previous = platform::currentFolder();
  std::unique_ptr<HeadlessDisplay> hd;
  MidiIo io;
  std::unique_ptr<Organ> organ = std::make_unique<Organ>();
  std::unique_ptr<ConsoleEngine> console = std::make_unique<ConsoleEngine>();
  std::vector<uint64_t> at;  // virtual ms of each recorded access

  void SetUp() override {
    const std::string dir = makeScratchDir("mainloop_relay");
    std::filesystem::copy(std::string(ORGUE_SOURCE_DIR) + "/demo", dir, std::filesystem::copy_options::recursive);
    ASSERT_TRUE(platform::enterFolder(dir));
    hd = std::make_unique<HeadlessDisplay>();
    hd->ws.scripted.feed = [] { return true; };
    gScreenRedraw = redrawConsoleScreens;
    gMidiIo = &io;
    io.midi.start(platform::MidiApi::Simulated);
    gOrgan = organ.get();
    ::testing::internal::CaptureStderr();  // the missing combination file's box
    loadOrgan(*organ, "Options.wri");
    ::testing::internal::GetCapturedStderr();
    platform::openPort(hd->bus.port, platform::PortBackend::Simulated, organ->portBase, nullptr);
    hd->bus.port.recordLimit = 1 << 22;
    gConsole = console.get();
    console->engine.bus = &hd->bus;
    console->engine.organ = organ.get();
    organ->stopBlocks[0].stops[0].stateByte = 1;  // Montre 8: rank 0, keyboard 0 key for key
  }
  void TearDown() override {
    console->engine.organ = nullptr;
    gConsole = nullptr;
    io.midi.stop();
    gMidiIo = nullptr;
    gOrgan = nullptr;
    gScreenRedraw = nullptr;
    hd.reset();
    platform::enterFolder(previous);
  }
  void passUntil(uint64_t ms) {
    while (hd->ws.nowMs() < ms) {
      const uint64_t t = hd->ws.nowMs();
      hd->ws.scripted.waitRemaining = 1;
      mainLoopPass(*organ, hd->bus);
      at.resize(hd->bus.port.recorded.size(), t);
    }
  }
};

// Card bytes as the bus carried them: a rank's whole write (its eight bytes
// in a row), or a byte alone, when a change went out.
struct RankWrite {
  uint64_t ms;
  int rank;
};
struct ByteWrite {
  uint64_t ms;
  int rank, address, data;
};

TEST_F(DemoOnThePort, ChangedBytesFirstAndEveryRankWithin20Ms) {
  constexpr uint64_t kPlayed = 40, kReleased = 70, kEnd = 200;
  passUntil(kPlayed);
  // Key 4 (E) of keyboard 0 down between two passes, as the MIDI thread does.
  organ->heldKeys[kKeysConsole][0].fetch_and(~(uint64_t{1} << 4));
  platform::wakeMainLoop();
  passUntil(kReleased);
  organ->heldKeys[kKeysConsole][0].fetch_or(uint64_t{1} << 4);
  platform::wakeMainLoop();
  passUntil(kEnd);

  // The ranks by their card: address byte without the sub-address, and the
  // control base (the two halves of a CARTE2X64 share an address byte).
  // A rank's whole write starts with sub-address 0 (7 on a CARTE4X64).
  std::map<int, int> rankOf, firstAddress;
  std::vector<int> driven;
  for (int r = 0; r < organ->rankCount; ++r) {
    const OutputRank& k = organ->ranks[r];
    const int half = k.cardAddress >> 8 & 3;
    if (k.cardType != kCard1x64 && k.cardType != kCard4x64 && !(k.cardType == kCard2x64 && half < 2)) continue;
    const int base = k.cardType == kCard2x64 && half == 0 ? 8 : 0;
    rankOf[(k.cardAddress & 0xF8) | base << 8] = r;
    firstAddress[r] = k.cardType == kCard4x64 ? k.cardAddress & 0xFF : k.cardAddress & 0xF8;
    driven.push_back(r);
  }
  ASSERT_EQ(driven.size(), 24u);

  const auto& w = hd->bus.port.recorded;
  ASSERT_EQ(w.size() % 14, 0u) << "fourteen writes a byte";
  std::vector<ByteWrite> bytes;
  for (size_t b = 0; b < w.size(); b += 14) {
    const int key = (w[b + 2].value & 0xF8) | (w[b].value & 8) << 8;
    ASSERT_TRUE(rankOf.count(key)) << "write " << b;
    bytes.push_back(ByteWrite{at[b], rankOf[key], w[b + 2].value, w[b + 8].value});
  }
  std::vector<RankWrite> writes;
  std::vector<ByteWrite> alone;
  for (size_t i = 0; i < bytes.size();) {
    size_t n = 1;
    if (bytes[i].address == firstAddress[bytes[i].rank])
      while (n < 8 && i + n < bytes.size() && bytes[i + n].rank == bytes[i].rank) ++n;
    if (n == 8) {
      writes.push_back(RankWrite{bytes[i].ms, bytes[i].rank});
    } else {
      alone.push_back(bytes[i]);
      n = 1;
    }
    i += n;
  }

  // Every rank on the first pass, in declaration order.
  for (size_t i = 0; i < driven.size(); ++i) {
    ASSERT_EQ(writes[i].ms, 0u);
    EXPECT_EQ(writes[i].rank, driven[i]);
  }
  // The pass that follows the key, and the one that follows its release,
  // write the one byte of the Montre's card that carries pipe 4 before
  // anything else (CARTE1X64 at 07: pipes 4, 12, ..., 60 at sub-address 3,
  // pipe 4 in bit 7), and nothing else goes out alone.
  ASSERT_EQ(alone.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const uint64_t ms = i == 0 ? kPlayed : kReleased;
    EXPECT_EQ(alone[i].ms, ms);
    EXPECT_EQ(alone[i].rank, 0);
    EXPECT_EQ(alone[i].address, 0x03);
    EXPECT_EQ(alone[i].data, i == 0 ? 0x7F : 0xFF);
    const auto first = std::find_if(bytes.begin(), bytes.end(), [ms](const ByteWrite& b) { return b.ms >= ms; });
    EXPECT_EQ(first->address, 0x03) << "the changed byte goes first";
  }
  // Each rank again within 20 ms, and no sooner than its refresh: a change
  // does not count as one.
  for (const int r : driven) {
    std::vector<uint64_t> times;
    for (const RankWrite& rw : writes)
      if (rw.rank == r) times.push_back(rw.ms);
    for (size_t i = 1; i < times.size(); ++i) {
      EXPECT_LE(times[i] - times[i - 1], 20u) << "rank " << r << " at " << times[i];
      EXPECT_GE(times[i] - times[i - 1], kRelayRefreshUs / 1000) << "rank " << r << " at " << times[i];
    }
    EXPECT_GE(times.back() + 20, kEnd) << "rank " << r;
  }
}

// A button's flash holds the screen, never the pipes: a note played and let
// go during ENREG's 200 ms reaches its card and leaves it within the pass
// that follows each, and every rank keeps its refresh throughout.
TEST_F(DemoOnThePort, ANoteDuringAFlashSoundsAndTheRefreshGoesOn) {
  constexpr uint64_t kFlash = 40, kPlayed = 90, kReleased = 110, kEnd = 300;
  // Each access stamped with the virtual millisecond it went out in, in
  // passes and waits alike; the key moves at its times, as the MIDI thread
  // moves it.
  hd->ws.scripted.onTick = [this] {
    const uint64_t t = hd->ws.nowMs();
    at.resize(hd->bus.port.recorded.size(), t - 1);
    if (t == kPlayed) organ->heldKeys[kKeysConsole][0].fetch_and(~(uint64_t{1} << 4));
    if (t == kReleased) organ->heldKeys[kKeysConsole][0].fetch_or(uint64_t{1} << 4);
  };
  hd->ws.scripted.feed = [this] {
    hd->ws.scripted.waitRemaining = 1;
    return true;
  };
  gWaitHooks.sound = [](void*) { consoleEngineStep(); };
  gWaitHooks.deadlineMs = [](void*, uint64_t now) { return engineDeadlineMs(gConsole->engine, now); };
  passUntil(kFlash);
  hd->display->flash(200);
  EXPECT_GE(hd->ws.nowMs(), kFlash + 200);
  passUntil(kEnd);
  gWaitHooks = WaitHooks{};
  hd->ws.scripted.onTick = nullptr;

  // Montre 8's card (CARTE1X64 at 07) carries pipe 4 in bit 7 of
  // sub-address 3: written alone, on, in the millisecond of the key, and
  // off in that of its release.
  const auto& w = hd->bus.port.recorded;
  ASSERT_EQ(w.size() % 14, 0u);
  std::vector<uint64_t> on, montreRank;
  for (size_t b = 0; b < w.size(); b += 14) {
    if ((w[b + 2].value & 0xF8) != 0 || (w[b].value & 8) != 0) continue;  // another card
    if (w[b + 2].value == 0x03 && w[b + 8].value == 0x7F) on.push_back(at[b]);
    if (w[b + 2].value == 0x00) montreRank.push_back(at[b]);
  }
  ASSERT_FALSE(on.empty()) << "the note never reached its card";
  EXPECT_EQ(on.front(), kPlayed);
  EXPECT_LT(on.back(), kReleased);
  // The rank's whole write (sub-address 0 first) comes again and again
  // within 20 ms, during the flash as before and after it.
  for (size_t i = 1; i < montreRank.size(); ++i) EXPECT_LE(montreRank[i] - montreRank[i - 1], 20u) << montreRank[i];
  EXPECT_GE(montreRank.back() + 20, kEnd);
}

// Two sources on one key: the release of one leaves the pipe sounding
// until the other lets go too.
TEST_F(DemoOnThePort, EachSourceLetsGoOfItsOwnKeysOnly) {
  passUntil(10);
  const uint64_t pipe = uint64_t{1} << 4;
  organ->heldKeys[kKeysConsole][0].fetch_and(~pipe);
  ASSERT_TRUE(actionKey(*organ, kKeysReplay, 0, kLowestNote + 4, true));
  passUntil(20);
  EXPECT_EQ(organ->m_som[0].mask & pipe, 0u);
  organ->heldKeys[kKeysConsole][0].fetch_or(pipe);  // the console's note-off
  passUntil(30);
  EXPECT_EQ(organ->m_som[0].mask & pipe, 0u) << "the replay still holds it";
  ASSERT_TRUE(actionKey(*organ, kKeysReplay, 0, kLowestNote + 4, false));
  passUntil(40);
  EXPECT_EQ(organ->m_som[0].mask & pipe, pipe);
}

// A layer beside the drawn registration brings a stop on or takes it away
// for the routing, and leaves the organist's state byte (what ENREG stores)
// as it was.
TEST_F(DemoOnThePort, StopLayersSoundWithoutTouchingTheDrawnState) {
  const uint64_t pipe = uint64_t{1} << 4;
  Stop& montre = organ->stopBlocks[0].stops[0];
  montre.stateByte = 0;
  organ->heldKeys[kKeysConsole][0].fetch_and(~pipe);
  passUntil(10);
  EXPECT_EQ(organ->m_som[0].mask & pipe, pipe);
  ASSERT_TRUE(actionStopLayer(*organ, kStopLayerCrescendo, 0, true, false));
  passUntil(20);
  EXPECT_EQ(organ->m_som[0].mask & pipe, 0u);
  EXPECT_EQ(montre.stateByte.load(), 0);
  // Drawn, but taken away by another layer: the taking away wins.
  montre.stateByte = kStopDrawn;
  ASSERT_TRUE(actionStopLayer(*organ, kStopLayerTutti, 0, false, true));
  passUntil(30);
  EXPECT_EQ(organ->m_som[0].mask & pipe, pipe);
  actionClearStopLayer(*organ, kStopLayerTutti);
  actionClearStopLayer(*organ, kStopLayerCrescendo);
  passUntil(40);
  EXPECT_EQ(organ->m_som[0].mask & pipe, 0u);  // drawn again, as the organist left it
  EXPECT_FALSE(actionStopLayer(*organ, kStopLayerTutti, organ->stopLayers.stops, true, false));
}

}  // namespace
