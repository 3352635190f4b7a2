// Recording a whole performance and replaying it on the pipes, on the demo
// organ (four keyboards, its stops and couplers):
//
// - BM_CaptureIdle, BM_CaptureChord: the capture's cost per pass with
//   nothing changing, and with a four-note chord changing on every pass
//   (eight key events), with the heap allocations per pass.
// - BM_HourOfPlaying: the event store after an hour of fast playing on the
//   virtual clock (a pass a millisecond; 20 key changes a second on each
//   hand and the pedal, a stop change every 10 s): events kept, bytes held,
//   whether a further block had to be chained.
// - BM_ReplayToRouting: a dense performance replayed through the real main
//   loop on the real clock (its waits included): for every key change, the
//   time from its due moment to the first relay-bus write of the pass that
//   routed it (p50, p99, max), and the lateness of the very last one (drift). The run lasts
//   60 s of performance; REPLAY_BENCH_SECONDS=600 gives the ten-minute run.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "AllocationCounter.h"
#include "ConsoleHarness.h"
#include "midifile/Performance.h"
#include "midifile/Replay.h"
#include "organ/Actions.h"

namespace {

uint64_t bit(int note) { return uint64_t{1} << (note - 36); }

void BM_CaptureIdle(benchmark::State& state) {
  BenchConsole c("replay_capture_idle", BenchConsole::Screen::InMemory);
  PerformanceRecorder r;
  uint64_t t = 0;
  r.start(*c.organ, t);
  const long before = gAllocations.load();
  for (auto _ : state) r.capture(*c.organ, ++t);
  state.counters["allocations_per_pass"] =
      static_cast<double>(gAllocations.load() - before) / static_cast<double>(state.iterations());
  state.counters["events"] = static_cast<double>(r.events.size());
}
BENCHMARK(BM_CaptureIdle);

void BM_CaptureChord(benchmark::State& state) {
  BenchConsole c("replay_capture_chord", BenchConsole::Screen::InMemory);
  Organ& o = *c.organ;
  PerformanceRecorder r;
  uint64_t t = 0;
  r.start(o, t);
  const uint64_t chordA = bit(48) | bit(52) | bit(55) | bit(60);
  const uint64_t chordB = bit(50) | bit(53) | bit(57) | bit(62);
  bool a = true;
  long allocations = 0;
  for (auto _ : state) {
    o.heldKeys[kKeysConsole][0].store(kAllReleased & ~(a ? chordA : chordB), std::memory_order_relaxed);
    a = !a;
    const long before = gAllocations.load(std::memory_order_relaxed);
    r.capture(o, ++t);
    allocations += gAllocations.load(std::memory_order_relaxed) - before;
    if (r.events.size() > 200000) {
      state.PauseTiming();
      r.start(o, t);
      state.ResumeTiming();
    }
  }
  // Chaining a block is one allocation per 65,536 events; the reserved
  // store never needs it here.
  state.counters["allocations_per_pass"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
  state.counters["events_per_pass"] = 8;
}
BENCHMARK(BM_CaptureChord);

void BM_HourOfPlaying(benchmark::State& state) {
  BenchConsole c("replay_hour", BenchConsole::Screen::InMemory);
  Organ& o = *c.organ;
  PerformanceRecorder r;
  constexpr uint64_t kHourMs = 3600ull * 1000;
  for (auto _ : state) {
    r.start(o, 0);
    const size_t reserved = r.events.bytes();
    for (uint64_t ms = 1; ms <= kHourMs; ++ms) {
      // A key change every 50 ms on keyboards 0, 1 and 3, moving along.
      if (ms % 50 == 0) {
        const int k = static_cast<int>(ms / 50 % 3);
        const int keyboard = k == 2 ? 3 : k;
        const int note = 36 + static_cast<int>(ms / 150 % 30);
        o.heldKeys[kKeysConsole][keyboard].fetch_xor(bit(note), std::memory_order_relaxed);
      }
      if (ms % 10000 == 0) o.stopBlocks[0].stops[ms / 10000 % 5].stateByte.fetch_xor(kStopDrawn);
      r.capture(o, ms);
    }
    r.stop(kHourMs);
    state.counters["events"] = static_cast<double>(r.events.size());
    state.counters["events_per_s"] = static_cast<double>(r.events.size()) / 3600.0;
    state.counters["MB_held"] = static_cast<double>(r.events.bytes()) / (1024.0 * 1024.0);
    state.counters["grew"] = r.events.bytes() > reserved ? 1 : 0;
  }
}
BENCHMARK(BM_HourOfPlaying)->Iterations(1)->Unit(benchmark::kMillisecond);

struct Expected {
  uint32_t ms;
  int keyboard;
  int note;
  bool down;
};

// A performance of seconds: on keyboards 0 and 1, a note every 25 ms in
// turn (each held 100 ms), chords of three every half second on keyboard 3,
// a stop change every two seconds. Written by the recorder itself.
std::string writeDensePerformance(Organ& shape, int seconds, std::vector<Expected>& keys) {
  auto scratch = std::make_unique<Organ>();
  Organ& o = *scratch;
  o.keyboardCount = shape.keyboardCount;
  o.blockCount = shape.blockCount;
  o.stopBlocks = std::make_unique<StopBlock[]>(shape.blockCount);
  for (int b = 0; b < shape.blockCount; ++b) {
    o.stopBlocks[b].createStops(shape.stopBlocks[b].stopCount);
    for (int i = 0; i < shape.stopBlocks[b].stopCount; ++i)
      o.stopBlocks[b].stops[i].stopNumber = shape.stopBlocks[b].stops[i].stopNumber;
  }
  releaseAllKeys(o);
  PerformanceRecorder r;
  r.start(o, 0);
  const uint32_t end = static_cast<uint32_t>(seconds) * 1000;
  auto flip = [&](uint32_t ms, int k, int note) {
    const bool down = (o.heldKeys[kKeysConsole][k].load() & bit(note)) != 0;
    o.heldKeys[kKeysConsole][k].fetch_xor(bit(note));
    keys.push_back(Expected{ms, k, note, down});
  };
  for (uint32_t ms = 1; ms < end; ++ms) {
    if (ms % 25 == 0) {
      const int k = static_cast<int>(ms / 25 % 2);
      const int note = 40 + static_cast<int>(ms / 50 % 24);
      flip(ms, k, note);                                  // down
    }
    if (ms % 25 == 0 && ms >= 100) {
      const uint32_t then = ms - 100;
      const int k = static_cast<int>(then / 25 % 2);
      const int note = 40 + static_cast<int>(then / 50 % 24);
      flip(ms, k, note);                                  // up, 100 ms later
    }
    if (ms % 500 == 0 && o.keyboardCount > 3)
      for (int note : {36, 40, 43}) flip(ms, 3, note + static_cast<int>(ms / 500 % 2));
    if (ms % 2000 == 0) o.stopBlocks[0].stops[ms / 2000 % 4].stateByte.fetch_xor(kStopDrawn);
    r.capture(o, ms);
  }
  r.stop(end);
  std::filesystem::create_directories("enregistrements");
  return writePerformanceFile(r, o.keyboardCount, "enregistrements", 0);
}

void BM_ReplayToRouting(benchmark::State& state) {
  BenchConsole c("replay_timing", BenchConsole::Screen::InMemory);
  Organ& o = *c.organ;
  installConsoleHooks();
  int seconds = 60;
  if (const char* s = std::getenv("REPLAY_BENCH_SECONDS")) seconds = std::max(1, std::atoi(s));
  std::vector<Expected> keys;
  const std::string path = writeDensePerformance(o, seconds, keys);
  c.ws().scripted.waitUntil = c.ws().nowMs() + 24ull * 3600 * 1000;
  c.passes(5);
  std::vector<double> lateness;
  double last = 0;
  for (auto _ : state) {
    lateness.clear();
    if (!replayStart(o, path)) {
      state.SkipWithError("the performance could not be read");
      break;
    }
    const uint64_t startNs = steadyNs();
    size_t next = 0;
    for (;;) {   // until the replay ends, its last releases included
      c.bus.port.recorded.clear();
      mainLoopPass(o, c.bus);
      // The pass writes the relay bus right after routing: its first port
      // access is when the routing had the key (the drawing that follows in
      // the pass is left out).
      const uint64_t passEnd = c.bus.port.recorded.empty() ? steadyNs() : c.bus.port.recorded.front().steadyNs;
      // Every key change the replay has reached was put into its keyboard's
      // mask before this pass routed the keys.
      const ReplayState now = replayState();
      const uint32_t reached = now.status == kReplayIdle ? UINT32_MAX : now.positionMs;
      while (next < keys.size() && keys[next].ms <= reached) {
        // Due at its time from the start, on the steady clock.
        const double dueNs = static_cast<double>(startNs) + keys[next].ms * 1e6;
        last = (static_cast<double>(passEnd) - dueNs) / 1000.0;
        lateness.push_back(last);
        ++next;
      }
      if (now.status == kReplayIdle) break;
    }
    // The last change's keys must be what the routing shows: every key up.
    for (int k = 0; k < o.keyboardCount; ++k)
      if (o.clav64[k] != kAllReleased) {
        std::fprintf(stderr, "keyboard %d still holds %016llx (in %016llx), next %zu of %zu\n", k, static_cast<unsigned long long>(~o.clav64[k]), static_cast<unsigned long long>(~o.heldKeys[kKeysConsole][k].load()), next, keys.size());
        state.SkipWithError("keys still held after the replay");
      }
    replayStop(o);
  }
  reportPercentiles(state, lateness, "");
  state.counters["key_changes"] = static_cast<double>(keys.size());
  state.counters["last_change_late_us"] = last;
  state.counters["seconds"] = seconds;
  state.SetLabel(c.schedulingLabel());
}
BENCHMARK(BM_ReplayToRouting)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
