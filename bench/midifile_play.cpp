// The MIDI file player's timing on the real clock, and the recorder's cost.
//
// BM_PlayerTiming: a generated 60-second piece (format 1, three tracks,
// chords and runs, 6000 ticks at the first speed of 10 ms a tick) played by
// the console's player on the windowless backend running in real time, the
// sends timed by a sink instead of the MIDI output. For every note-on and
// note-off: actual send time minus the time it is due, measured from the
// start of playback.
// Reported: drift_median_us, drift_p99_us, drift_max_us, end_drift_us (the
// last note), and notes. The waits are whole milliseconds of the platform's
// timer, so a send is up to about a millisecond late; what matters is that the
// lateness does not grow over the piece.
//
// BM_RelativeWaitsYardstick: the same piece with each wait counted from the
// previous send (delay(ticks x ms per tick) after drawing and sending), the
// way a naive player does, timed the same way against the ideal times: its
// lateness grows over the piece.
//
// BM_RecorderCapture/N: one main-loop pass's capture of the three keyboards'
// masks while recording, with N keys changing in that pass (0 = the usual
// idle pass), time per pass and allocations per pass.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "gfx/Display.h"
#include "midifile/KeyRecording.h"
#include "midifile/MidiPlayer.h"
#include "support/TestSupport.h"

namespace {

void putVar(std::string& b, uint32_t v) {
  if (v >= 1u << 21) b += static_cast<char>(0x80 | (v >> 21 & 0x7F));
  if (v >= 1u << 14) b += static_cast<char>(0x80 | (v >> 14 & 0x7F));
  if (v >= 1u << 7) b += static_cast<char>(0x80 | (v >> 7 & 0x7F));
  b += static_cast<char>(v & 0x7F);
}

std::string be(uint32_t v, int n) {
  std::string s;
  for (int i = n - 1; i >= 0; --i) s += static_cast<char>(v >> (8 * i));
  return s;
}

// 6000 ticks: track 1 a run of eighths (48 ticks, 24 sounding), track 2
// chords of three every 96 ticks, track 3 a held bass every 384 ticks.
std::string piece() {
  auto track = [](int step, int length, std::vector<int> notes) {
    std::string b;
    uint32_t last = 0;
    for (uint32_t t = 0; t + step <= 6000; t += step) {
      for (size_t i = 0; i < notes.size(); ++i) {
        putVar(b, i == 0 ? t - last : 0);
        b += {'\x90', static_cast<char>(notes[i] + (t / step) % 5), '\x64'};
      }
      for (size_t i = 0; i < notes.size(); ++i) {
        putVar(b, i == 0 ? static_cast<uint32_t>(length) : 0);
        b += {'\x80', static_cast<char>(notes[i] + (t / step) % 5), '\x40'};
      }
      last = t + length;
    }
    b += std::string("\x00\xFF\x2F\x00", 4);
    return "MTrk" + be(static_cast<uint32_t>(b.size()), 4) + b;
  };
  std::string conductor = "MTrk" + be(4, 4) + std::string("\x00\xFF\x2F\x00", 4);
  return "MThd" + be(6, 4) + be(1, 2) + be(4, 2) + be(96, 2) + conductor + track(48, 24, {72}) +
         track(96, 80, {60, 64, 67}) + track(384, 380, {36});
}

MidiPlayer* gPlayer = nullptr;
std::vector<int64_t> gDrift;   // microseconds, one per note sent

int64_t steadyUs() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void timeSend(int, int, int) {
  gDrift.push_back(steadyUs() - static_cast<int64_t>(gPlayer->schedule.due()) * 1000);
}

void report(benchmark::State& state, std::vector<int64_t> drift);

// The player on the real clock with the piece's tables made, its window open.
struct PlayerOnPiece {
  HeadlessDisplay h{1, 640, 480};
  std::unique_ptr<MidiPlayer> player = std::make_unique<MidiPlayer>();

  PlayerOnPiece() {
    const std::string dir = makeScratchDir("bench_play");
    writeText(dir + "/piece.mid", piece());
    h.ws.startScripted(true);
    // The real clock runs; nothing else comes in.
    h.ws.scripted.waitUntil = ~uint64_t{0};
    h.display->openWindow(kPlayerWindow, "MIDI PLAYER", 0, 200, 700, 400, 0);
    player->setUpPanel(*h.display);
    player->tables.collect((dir + "/piece.mid").c_str(), (dir + "/midiout.evt").c_str());
    player->tables.merge();
  }
};

void BM_PlayerTiming(benchmark::State& state) {
  PlayerOnPiece p;
  MidiPlayer* player = p.player.get();
  gPlayer = player;
  player->output.noteOn = timeSend;
  player->output.noteOff = timeSend;
  for (auto _ : state) {
    gDrift.clear();
    gDrift.reserve(static_cast<size_t>(player->tables.playListCount));
    player->showPanel(*p.h.display);
    player->play(*p.h.display);
  }
  report(state, gDrift);
  gPlayer = nullptr;
}
BENCHMARK(BM_PlayerTiming)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void report(benchmark::State& state, std::vector<int64_t> drift) {
  const std::vector<int64_t> inOrder = drift;
  std::sort(drift.begin(), drift.end());
  const size_t n = drift.size();
  state.counters["notes"] = static_cast<double>(n);
  state.counters["drift_median_us"] = static_cast<double>(drift[n / 2]);
  state.counters["drift_p99_us"] = static_cast<double>(drift[n * 99 / 100]);
  state.counters["drift_max_us"] = static_cast<double>(drift[n - 1]);
  state.counters["end_drift_us"] = static_cast<double>(inOrder.back());
}

void BM_RelativeWaitsYardstick(benchmark::State& state) {
  PlayerOnPiece p;
  MidiPlayer* player = p.player.get();
  std::vector<int64_t> drift;
  for (auto _ : state) {
    Display& d = *p.h.display;
    player->showPanel(d);
    const int64_t start = steadyUs();
    int64_t ideal = 0;   // microseconds from the start
    int x = 10;
    for (int i = 0; i < player->tables.playListCount; ++i) {
      const PlayEvent& e = player->tables.playList[i];
      d.selectFill(kRed);
      d.ellipse(x % 640, 200 - (e.note - 72) * 5, 5, 5);
      drift.push_back(steadyUs() - start - ideal);
      const int wait = static_cast<int>(msOfTicks(e.delay, player->msPerTick));
      x += wait / 10;
      ideal += static_cast<int64_t>(wait) * 1000;
      if (wait > 0) {
        d.ws->passCompleted();
        d.delay(wait);
      }
    }
  }
  report(state, drift);
}
BENCHMARK(BM_RelativeWaitsYardstick)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_RecorderCapture(benchmark::State& state) {
  KeyRecording r;
  r.start(0);
  uint64_t masks[kRecordedKeyboards] = {~uint64_t{0}, ~uint64_t{0}, ~uint64_t{0}};
  const int changes = static_cast<int>(state.range(0));
  uint64_t now = 0;
  long before = gAllocations.load();
  for (auto _ : state) {
    for (int c = 0; c < changes; ++c) masks[c % kRecordedKeyboards] ^= uint64_t{1} << (c * 7 % 61);
    r.capture(masks, ++now);
    // A long recording: start again before the reserved room runs out, as
    // a new recording would (outside the timed pass).
    if (r.events.size() + 64 > r.events.capacity()) {
      state.PauseTiming();
      r.start(now);   // the room reserved stays: nothing is allocated
      state.ResumeTiming();
    }
  }
  state.counters["allocations_per_pass"] =
      benchmark::Counter(static_cast<double>(gAllocations.load() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RecorderCapture)->Arg(0)->Arg(1)->Arg(4);

}  // namespace

BENCHMARK_MAIN();
