// MIDI in to relay out: the time from a note-on arriving at the MIDI input
// (simulated device, delivered on its own thread) to the first byte on the
// parallel port that carries the new pipe, through the real main loop on the
// demo organ, idle waits included. The note arrives at a random moment of
// the loop's cycle, as a played note does.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

#include "app/Console.h"
#include "app/OrganLoading.h"
#include "organ/MidiReading.h"
#include "midi/MidiIo.h"
#include "organ/Organ.h"
#include "platform/Files.h"
#include "organ/OrganMidi.h"
#include "organ/RelayBus.h"
#include "platform/Port.h"
#include "support/TestSupport.h"

namespace {

constexpr uint8_t kNoteOnChannel0 = 0x90;
constexpr uint8_t kNoteOffChannel0 = 0x80;
constexpr uint8_t kNote = 40;
constexpr uint8_t kVelocity = 100;

uint64_t steadyNs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

struct DemoConsole {
  HeadlessDisplay hd{2, 2560, 740};
  std::unique_ptr<Organ> organ = std::make_unique<Organ>();
  std::unique_ptr<MidiIo> io = std::make_unique<MidiIo>();

  DemoConsole() {
    std::string dir = makeScratchDir("note_to_relay");
    std::filesystem::copy(std::string(ORGUE_SOURCE_DIR) + "/demo", dir,
                          std::filesystem::copy_options::recursive);
    if (!platform::enterFolder(dir)) std::abort();
    hd.ws.scripted.realTime = true;
    hd.ws.scripted.feed = [] { return true; };  // no script: the console runs on
    gMidiIo = io.get();
    io->midi.start(platform::MidiApi::Simulated);
    gOrgan = organ.get();
    loadOrgan(*organ, "Options.wri");
    io->midi.sim.inputs = {organ->midiInputName};
    io->midi.sim.outputs = {organ->midiOutputName};
    gPortUnavailable = false;
    platform::openPort(gPort, platform::PortBackend::Simulated, organ->portBase, nullptr);
    gPort.recordLimit = 1 << 22;
    openMidiDevices(*organ);
    attachMidiOrgan(organ.get());
    organ->pendingCommands = 0;  // no start-up general cancel and its flash
    for (int b = 0; b < organ->blockCount; ++b)
      for (int i = 0; i < organ->stopBlocks[b].stopCount; ++i) organ->stopBlocks[b].stops[i].stateByte = 1;
    for (int i = 0; i < 5; ++i) mainLoopPass(*organ);
  }
  ~DemoConsole() {
    detachMidiOrgan();
    io->midi.stop();
    platform::closePort(gPort);
    gMidiIo = nullptr;
    gOrgan = nullptr;
  }
};

void BM_NoteOnToRelayByte(benchmark::State& state) {
  DemoConsole c;
  std::mt19937 random(1);
  std::vector<double> latencies;
  std::vector<double> passes;  // one pass with its idle wait
  for (auto _ : state) {
    // One pass with the key up gives the bytes every pass writes.
    gPort.recorded.clear();
    mainLoopPass(*c.organ);
    std::vector<uint8_t> baseline;
    for (const auto& a : gPort.recorded) baseline.push_back(a.value);
    const size_t perPass = baseline.size();
    gPort.recorded.clear();

    std::atomic<uint64_t> arrived{0};
    const int lateUs = static_cast<int>(random() % 2000);
    std::thread player([&] {
      std::this_thread::sleep_for(std::chrono::microseconds(lateUs));
      arrived = steadyNs();
      c.io->midi.simulateInput(kNoteOnChannel0 | kNote << 8 | kVelocity << 16);
    });
    uint64_t out = 0;
    size_t scanned = 0;
    while (out == 0) {
      const uint64_t start = steadyNs();
      mainLoopPass(*c.organ);
      passes.push_back((steadyNs() - start) / 1e3);
      const auto& w = gPort.recorded;
      for (; scanned < w.size() && out == 0; ++scanned)
        if (perPass > 0 && w[scanned].value != baseline[scanned % perPass] && w[scanned].steadyNs >= arrived)
          out = w[scanned].steadyNs;
      if (scanned > (1u << 21)) break;  // the note never reached a relay
    }
    player.join();
    const double seconds = out > arrived ? (out - arrived) / 1e9 : 0;
    state.SetIterationTime(seconds);
    latencies.push_back(seconds * 1e6);

    c.io->midi.simulateInput(kNoteOffChannel0 | kNote << 8);
    for (int i = 0; i < 3; ++i) mainLoopPass(*c.organ);
  }
  std::sort(latencies.begin(), latencies.end());
  if (!latencies.empty()) {
    state.counters["p50_us"] = latencies[latencies.size() / 2];
    state.counters["p99_us"] = latencies[latencies.size() * 99 / 100];
    state.counters["max_us"] = latencies.back();
  }
  std::sort(passes.begin(), passes.end());
  if (!passes.empty()) {
    state.counters["pass_p50_us"] = passes[passes.size() / 2];
    state.counters["pass_p99_us"] = passes[passes.size() * 99 / 100];
  }
}
BENCHMARK(BM_NoteOnToRelayByte)->UseManualTime()->Iterations(500)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
