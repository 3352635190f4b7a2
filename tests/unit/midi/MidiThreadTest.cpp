// The input handler on a thread of its own, flooded, while the main thread
// does what the main loop does meanwhile: reads and clears the commands,
// takes monitor lines, sends on its own lane, replugs the output and
// replaces the organ. Meant to run under ThreadSanitizer and AddressSanitizer
// as well: any shared field that is not atomic, and any handler that outlives
// its organ, shows there.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "MidiWorld.h"
#include "platform/LoopWake.h"
#include "app/Console.h"

namespace {

constexpr int kPasses = 3000;
constexpr int kKeyboards = 3;

// The messages of one round; every one of them has a shape the monitor
// check below recognises, so a torn message would not pass.
void floodRound(MidiReader& r, int i) {
  const uint8_t kb = static_cast<uint8_t>(i % kKeyboards);
  const uint8_t key = static_cast<uint8_t>(36 + i % 64);
  onMidiInput(packed(0x90 | kb, key, 100), &r);
  onMidiInput(packed(0xBD, i & 0x7F, 2), &r);
  onMidiInput(packed(0xB9, 1 + i % 7, (i & 1) ? 0x10 : 0), &r);
  onMidiInput(packed(0xBE, 0, i & 0x7F), &r);
  onMidiInput(packed(0xC1, i & 0x7F), &r);
  onMidiInput(packed(0x80 | kb, key, 0), &r);
}

bool wholeMessage(uint8_t s, uint8_t d1, uint8_t d2) {
  switch (s) {
    case 0x90: case 0x91: case 0x92: return d1 >= 36 && d1 <= 99 && d2 == 100;
    case 0x80: case 0x81: case 0x82: return d1 >= 36 && d1 <= 99 && d2 == 0;
    case 0xBD: return d2 == 2;
    case 0xB9: return d1 >= 1 && d1 <= 7 && (d2 == 0 || d2 == 0x10);
    case 0xBE: return d1 == 0;
    case 0xC1: return d2 == 0;
    default: return false;
  }
}

Organ* freshOrgan(MidiWorld& w) {
  w.organ = std::make_unique<Organ>();
  w.organ->keyboardCount = kKeyboards;
  w.organ->inputMonitorActive = 1;
  releaseAllKeys(*w.organ);
  w.addStopBlocks({3, 4});
  gOrgan = w.organ.get();
  return w.organ.get();
}

}  // namespace

TEST(MidiThreads, FloodedHandlerAgainstTheMainLoop) {
  MidiWorld w;
  w.connect();
  w.organ->inputMonitorActive = 1;
  // The flood runs for as long as the main thread makes its passes, so the
  // two overlap however the threads are scheduled.
  std::atomic<bool> stop{false};
  std::atomic<int> rounds{0};
  std::thread midi([&] {
    for (int i = 0; !stop; ++i) {
      // A board floods faster than any pass drains: past a few hundred
      // requests waiting it lets the main loop catch up, as a driver's
      // queue would (the notes keep coming meanwhile).
      while (!stop && w.engine->rings[kFromMidi].count() > 256) std::this_thread::yield();
      floodRound(w.reader, i);
      rounds = i + 1;
    }
  });
  while (rounds == 0) std::this_thread::yield();

  int lines = 0, torn = 0, pass = 0;
  for (pass = 1; pass <= kPasses; ++pass) {
    uint8_t s, d1, d2;
    for (int n = 0; n < 4 && w.io->monitorRing.take(s, d1, d2); ++n) {
      ++lines;
      if (!wholeMessage(s, d1, d2)) ++torn;
    }
    (void)w.keys(pass % kKeyboards);
    sendControlChange(pass & 0x7F, 1, kCommandChannel);
    // The requests are taken every pass (now and then carried out: what
    // the board asks of the organ is the main loop's alone).
    if (pass % 100 == 0) w.service();
    else w.engine->rings[kFromMidi].clear();
    if (pass % 50 == 0) w.io->monitorRing.clear();
    if (pass % 200 == 0) {
      // The output goes and comes back while the handler passes program changes on.
      w.plug({"Teensy MIDI"}, {});
      w.pass();
      w.plug({"Teensy MIDI"}, {"ORGUE"});
      w.pass();
    }
    if (pass % 300 == 0) {
      // A restart: the handler must let go of the organ before it is destroyed.
      detachMidiOrgan(w.reader);
      attachMidiOrgan(w.reader, freshOrgan(w), w.hd.display.get());
    }
  }
  stop = true;
  midi.join();

  EXPECT_GT(lines, 0);
  EXPECT_EQ(torn, 0);
  // Every note-on was followed by its note-off.
  for (int kb = 0; kb < kKeyboards; ++kb) EXPECT_EQ(w.keys(kb), kAllReleased) << kb;
  EXPECT_EQ(w.organ->quitRequested.load(), 0);
}

// A main loop asleep with nothing due for an hour: a note arriving on the
// MIDI thread ends its wait, and the pass that follows sees the key. Whether
// the note comes before the wait starts or during it, the wake is not lost;
// if it were, the wait would run to its deadline and the test would time out.
TEST(MidiThreads, MessageWakesTheSleepingMainLoop) {
  MidiWorld w;
  w.connect();
  platform::WindowSystem& ws = w.hd.ws;
  ws.scripted.realTime = true;
  const uint64_t hour = ws.nowMs() + 3600 * 1000;
  ws.scripted.waitUntil = hour;  // inside a script's long wait
  for (int round = 0; round < 20; ++round) {
    const uint8_t note = static_cast<uint8_t>(40 + round);
    std::thread player([&] {
      // Now and then before the wait begins, mostly while it sleeps.
      if (round % 4 != 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      w.io->midi.simulateInput(packed(0x90, note, 100));
    });
    ws.waitForInput(hour);
    const uint64_t woke = ws.nowMs();
    player.join();
    ASSERT_LT(woke, hour) << round;
    EXPECT_EQ(w.keys(0) >> (note - 36) & 1, 0u) << round;
    w.receive(0x80, note, 0);
    platform::takeLoopWake();  // as the pass after the note-off would
  }
}
