// The whole performance: what the capture keeps and in which order, the
// file it becomes (read back by the reader), the event store that never
// loses an event, a file naming what the organ lacks, and the replay driving
// keys and stops at their times on a small organ in memory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "EventLog.h"
#include "SmfBuilder.h"
#include "midifile/Performance.h"
#include "midifile/Replay.h"
#include "organ/Actions.h"
#include "organ/Organ.h"
#include "platform/Text.h"
#include "support/TestSupport.h"

namespace {

uint64_t gNow = 0;

uint64_t bit(int note) { return uint64_t{1} << (note - 36); }

struct PerformanceTest : ::testing::Test {
  std::unique_ptr<Organ> organ = std::make_unique<Organ>();
  std::string dir = makeScratchDir("performance");
  std::vector<std::string> logged;
  static inline PerformanceTest* current = nullptr;

  // Two keyboards; block 0 stops 1..3, block 1 (the couplers) 11 and 12.
  void SetUp() override {
    current = this;
    gNow = 1000;
    gReplayHooks.nowMs = [] { return gNow; };
    gReplayHooks.logLine = [](const std::string& line) { current->logged.push_back(platform::toUtf8(line)); };
    build(*organ);
  }
  static void build(Organ& o) {
    o.keyboardCount = 2;
    o.blockCount = 2;
    o.stopBlocks = std::make_unique<StopBlock[]>(2);
    o.stopBlocks[0].createStops(3);
    o.stopBlocks[1].createStops(2);
    for (int i = 0; i < 3; ++i) o.stopBlocks[0].stops[i].stopNumber = i + 1;
    for (int i = 0; i < 2; ++i) o.stopBlocks[1].stops[i].stopNumber = 11 + i;
    releaseAllKeys(o);
  }
  void TearDown() override {
    replayStop(*organ);
    gReplayHooks = ReplayHooks{};
    current = nullptr;
  }
  Stop& stop(int b, int i) { return organ->stopBlocks[b].stops[i]; }
  void key(int k, int note, bool down) {
    if (down)
      organ->heldKeys[kKeysConsole][k].fetch_and(~bit(note));
    else
      organ->heldKeys[kKeysConsole][k].fetch_or(bit(note));
  }
  uint64_t held(int k) { return ~playedKeys(*organ, k); }
};

// A short performance: the registration at the start (stop 2 drawn, the
// expression at 5), keys on both keyboards, a coupler drawn by the MIDI
// thread's kind of store, a recall noted by its action, the transposition.
PerformanceRecorder recordShortPerformance(Organ& o) {
  PerformanceRecorder r;
  o.stopBlocks[0].stops[1].stateByte = kStopDrawn;
  o.expressionSent = 5;
  r.start(o, 1000);
  auto pass = [&](uint64_t t, auto change) {
    change();
    r.capture(o, t);
  };
  pass(1010, [&] { o.heldKeys[kKeysConsole][0].fetch_and(~bit(60)); });
  pass(1020, [&] { o.stopBlocks[1].stops[0].stateByte = kStopDrawn; });
  pass(1030, [&] { o.heldKeys[kKeysConsole][1].fetch_and(~(bit(40) | bit(43))); });
  r.note(kPerfRecall, 7, 0, 0, 1035);
  pass(1035, [&] { o.stopBlocks[0].stops[0].stateByte = kStopDrawn; });
  pass(1040, [&] { o.transposition = 2; });
  pass(1050, [&] { o.heldKeys[kKeysConsole][0].fetch_or(bit(60)); o.expressionSent = 9; });
  pass(1055, [] {});
  r.stop(1060);
  return r;
}

TEST_F(PerformanceTest, FileHoldsKeyboardsThenTheRegistrationTrack) {
  PerformanceRecorder r = recordShortPerformance(*organ);
  // The registration first, every stop drawn or not, then the changes.
  ASSERT_GE(r.events.size(), 7u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(r.events[i].kind, kPerfStop) << i;
  EXPECT_EQ(r.events[1].b, kStopDrawn);
  EXPECT_EQ(r.events[1].value, 2);

  const std::string path = writePerformanceFile(r, 2, dir, 1700000000);
  ASSERT_FALSE(path.empty());
  EXPECT_NE(path.find("/2023-11-"), std::string::npos) << path;
  // Keyboard 1 still holds two keys at the end: released there. The stops
  // go out as the console announces them (B9, controller state * 16 +
  // block, value the number), the expression, transposition (value + 7)
  // on the command channel, the recall as a sequencer-specific event.
  EXPECT_EQ(readAll(readText(path)),
            "header 1 4 1000\n"
            "trackstart 0\ntempo 0 1000000\ntimesig 0 4 4 24 8\neot 0\ntrackend 0\n"
            "trackstart 1\nnoteon 10 0 60 100\nnoteoff 50 0 60 64\neot 50\ntrackend 1\n"
            "trackstart 2\nnoteon 30 1 40 100\nnoteon 30 1 43 100\nnoteoff 60 1 40 64\nnoteoff 60 1 43 64\n"
            "eot 60\ntrackend 2\n"
            "trackstart 3\n"
            "controller 0 9 0 1\ncontroller 0 9 16 2\ncontroller 0 9 0 3\ncontroller 0 9 1 11\ncontroller 0 9 1 12\n"
            "controller 0 13 13 5\ncontroller 0 13 11 7\n"
            "controller 20 9 17 11\n"
            "seqspec 35 6 7d4f52060007\n"
            "controller 35 9 16 1\n"
            "controller 40 13 11 9\n"
            "controller 50 13 13 9\n"
            "text 60 6 3 [FIN]\n"
            "eot 60\ntrackend 3\nresult 0\n");
}

TEST_F(PerformanceTest, RecordingsAreNeverOverwrittenAndListNewestFirst) {
  PerformanceRecorder r = recordShortPerformance(*organ);
  const std::string first = writePerformanceFile(r, 2, dir, 1700000000);
  const std::string before = readText(first);
  const std::string second = writePerformanceFile(r, 2, dir, 1700000000);
  ASSERT_FALSE(second.empty());
  EXPECT_NE(first, second);
  EXPECT_EQ(second.substr(second.size() - 6), "_2.mid");
  EXPECT_EQ(readText(first), before);

  // Only regular .mid files are recordings.
  std::filesystem::create_directories(dir + "/dossier.mid");
  writeText(dir + "/notes.txt", "x");
  writeText(dir + "/.cache.mid", "x");
  std::vector<RecordingInfo> list = listRecordings(dir);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].lengthMs, 60u);
  EXPECT_EQ(list[0].date.size(), 10u);
  EXPECT_TRUE(renameRecording(second, "Bach BWV 565"));
  EXPECT_FALSE(renameRecording(dir + "/Bach BWV 565.mid", first.substr(first.rfind('/') + 1)));
  EXPECT_TRUE(deleteRecording(first));
  list = listRecordings(dir);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "Bach BWV 565.mid");
}

TEST_F(PerformanceTest, EventStoreChainsBlocksWithoutLosingEvents) {
  PerformanceEvents events;
  events.reset();
  const size_t reserved = events.bytes();
  EXPECT_EQ(reserved, PerformanceEvents::kReservedBlocks * PerformanceEvents::kBlockEvents * sizeof(PerformanceEvent));
  const size_t n = PerformanceEvents::kReservedBlocks * PerformanceEvents::kBlockEvents + 3;
  for (size_t i = 0; i < n; ++i) {
    PerformanceEvent e;
    e.ms = static_cast<uint32_t>(i);
    events.push(e);
  }
  ASSERT_EQ(events.size(), n);
  for (size_t i : {size_t{0}, PerformanceEvents::kBlockEvents - 1, PerformanceEvents::kBlockEvents, n - 1})
    EXPECT_EQ(events[i].ms, i);
  EXPECT_GT(events.bytes(), reserved);
  events.reset();
  EXPECT_EQ(events.size(), 0u);
  EXPECT_EQ(events.bytes(), reserved);
}

TEST_F(PerformanceTest, WhatTheOrganLacksIsSkippedWithOneLogLine) {
  // Division 96 at the default 120 quarters a minute: 96 ticks = 500 ms.
  SmfTrack t;
  t.on(0, 0, 60).on(0, 5, 60).on(0, 0, 20)   // keyboard 6 absent, note 20 below the keys
      .ev(96, {0xB9, 0x10, 99})                // stop 99: none
      .ev(0, {0xB9, 0x11, 12})                 // coupler 12 drawn
      .off(96, 0, 60).off(0, 5, 60)
      .end();
  writeText(dir + "/other.mid", smfFile(0, {t}));
  const std::string path = dir + "/other.mid";
  ASSERT_TRUE(replayStart(*organ, path));
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("2 notes de claviers absents (à partir du clavier 6)"), std::string::npos) << logged[0];
  EXPECT_NE(logged[0].find("1 notes hors clavier, 1 jeux inconnus"), std::string::npos) << logged[0];
  performanceStep(*organ);
  EXPECT_EQ(held(0), bit(60));
  gNow += 500;
  performanceStep(*organ);
  EXPECT_EQ(stop(1, 1).stateByte, kStopDrawn);
  gNow += 500;
  performanceStep(*organ);
  EXPECT_EQ(held(0), 0u);
  EXPECT_EQ(replayState().status, kReplayIdle);
}

TEST_F(PerformanceTest, BrokenFileGetsTheReadersMessageAndPlaysNothing) {
  writeText(dir + "/broken.mid", "MThx nonsense");
  stop(0, 0).stateByte = kStopDrawn;
  std::string message;
  EXPECT_FALSE(replayStart(*organ, dir + "/broken.mid", &message));
  EXPECT_NE(message.find("erreur 4 du lecteur MIDI"), std::string::npos) << message;
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(replayState().status, kReplayIdle);
  EXPECT_EQ(stop(0, 0).stateByte, kStopDrawn);
  EXPECT_FALSE(replayStart(*organ, dir + "/missing.mid", &message));
}

TEST_F(PerformanceTest, ReplayPlaysAtItsTimesAlongsideTheOrganist) {
  auto made = std::make_unique<Organ>();
  Organ& live = *made;
  live.keyboardCount = 2;
  live.blockCount = 2;
  live.stopBlocks = std::make_unique<StopBlock[]>(2);
  live.stopBlocks[0].createStops(3);
  live.stopBlocks[1].createStops(2);
  for (int i = 0; i < 3; ++i) live.stopBlocks[0].stops[i].stopNumber = i + 1;
  for (int i = 0; i < 2; ++i) live.stopBlocks[1].stops[i].stopNumber = 11 + i;
  releaseAllKeys(live);
  PerformanceRecorder r;
  r.start(live, 0);
  live.stopBlocks[0].stops[0].stateByte = kStopDrawn;
  r.capture(live, 0);
  live.heldKeys[kKeysConsole][0].fetch_and(~bit(48));
  r.capture(live, 100);
  live.stopBlocks[0].stops[2].stateByte = kStopDrawn;
  r.capture(live, 200);
  live.heldKeys[kKeysConsole][1].fetch_and(~bit(50));
  r.capture(live, 300);
  live.stopBlocks[0].stops[0].stateByte = 0;
  live.heldKeys[kKeysConsole][0].fetch_or(bit(48));
  live.heldKeys[kKeysConsole][1].fetch_or(bit(50));
  r.capture(live, 1000);
  r.stop(1000);
  const std::string path = writePerformanceFile(r, 2, dir, 1700000000);

  // The fresh console: stop 2 drawn and not in the recording's registration.
  stop(0, 1).stateByte = kStopDrawn;
  auto at = [&](uint64_t ms) {
    gNow = 1000 + ms;
    performanceStep(*organ);
  };
  ASSERT_TRUE(replayStart(*organ, path));
  EXPECT_EQ(stop(0, 0).stateByte, kStopDrawn);   // the registration at once
  EXPECT_EQ(stop(0, 1).stateByte, 0);
  at(99);
  EXPECT_EQ(held(0), 0u);
  at(100);
  EXPECT_EQ(held(0), bit(48));
  // The organist plays along and cancels stop 1: the touch holds until the
  // recording changes stop 1 again.
  key(1, 70, true);
  actionSetStop(*organ, 1, false);
  at(300);
  EXPECT_EQ(stop(0, 0).stateByte, 0);
  EXPECT_EQ(stop(0, 2).stateByte, kStopDrawn);
  EXPECT_EQ(held(1), bit(50) | bit(70));
  // Pause lets go of the replay's keys and resume presses them again.
  replayPause(*organ);
  EXPECT_EQ(held(0), 0u);
  EXPECT_EQ(held(1), bit(70));
  at(5000);   // paused: time does not count
  replayResume(*organ);
  EXPECT_EQ(held(0), bit(48));
  // Stop: every key the replay holds is released at once, the organist's stay.
  replayStop(*organ);
  EXPECT_EQ(held(0), 0u);
  EXPECT_EQ(held(1), bit(70));
  EXPECT_EQ(replayState().status, kReplayIdle);

  // At 200 % the key at 100 ms comes at 50 ms of the clock.
  key(1, 70, false);
  replayTempo(200);
  gNow = 10000;
  ASSERT_TRUE(replayStart(*organ, path));
  EXPECT_EQ(performanceDeadline(), 10050u);
  gNow = 10049;
  performanceStep(*organ);
  EXPECT_EQ(held(0), 0u);
  gNow = 10050;
  performanceStep(*organ);
  EXPECT_EQ(held(0), bit(48));
  replayTempo(10);
  EXPECT_EQ(replayState().tempoPercent, 50);
  replayTempo(100);
}

// A reload builds a new organ, which may take the old one's memory: the
// replay of the old organ ends there, and plays nothing on the new one.
TEST_F(PerformanceTest, AReloadEndsTheReplayEvenInTheOldOrgansMemory) {
  PerformanceRecorder r = recordShortPerformance(*organ);
  const std::string path = writePerformanceFile(r, 2, dir, 1700000000);
  gNow = 1000;
  ASSERT_TRUE(replayStart(*organ, path));
  gNow = 1015;
  performanceStep(*organ);
  EXPECT_EQ(held(0), bit(60));

  Organ* memory = organ.release();
  memory->~Organ();
  organ.reset(new (memory) Organ);
  build(*organ);
  gNow = 1045;
  performanceStep(*organ);
  EXPECT_EQ(replayState().status, kReplayIdle);
  EXPECT_EQ(held(0), 0u);
  EXPECT_EQ(held(1), 0u);   // keys 40 and 43 at 1030 belong to the old organ
  EXPECT_EQ(stop(1, 0).stateByte, 0);
}

}  // namespace
