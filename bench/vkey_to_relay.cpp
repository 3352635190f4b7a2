// Screen key to relay out: the time from a touch on a key of the virtual
// keyboards (window 1) to the first byte on the parallel port that carries
// the key's pipe, through the real main loop on the demo organ with every
// stop drawn. The touch is a press and, one pass later, the release, as a
// quick finger gives them: the key is written into the played-key mask when
// the press is handled, and the pass that handles it routes and sends it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "app/Console.h"
#include "app/OrganLoading.h"
#include "midi/MidiIo.h"
#include "organ/MidiReading.h"
#include "organ/Organ.h"
#include "organ/OrganMidi.h"
#include "organ/RelayBus.h"
#include "platform/Files.h"
#include "platform/Port.h"
#include "support/TestSupport.h"

namespace {

using platform::Event;
using platform::EventType;

// Key 4 (E, MIDI note 40) of keyboard 0, below the black keys: keyboard 0 of
// the demo's four lies at (60, 111); slot 2 starts 18 units in.
constexpr int kTouchX = 60 + 18 + 4;
constexpr int kTouchY = 111 + 24;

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
    std::string dir = makeScratchDir("vkey_to_relay");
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
    // The V key shows the virtual keyboards.
    hd.ws.scripted.ready.push_back(Event{EventType::KeyDown, 0, 0, 0, kKeyV});
    for (int i = 0; i < 5; ++i) mainLoopPass(*organ);
    if (organ->virtualKeyboardMode != 1) std::abort();
  }
  ~DemoConsole() {
    detachMidiOrgan();
    io->midi.stop();
    platform::closePort(gPort);
    gMidiIo = nullptr;
    gOrgan = nullptr;
  }

  void touch() {
    const Display& d = *hd.display;
    // Logical to pixels, rounded up so the window's conversion gives the point back.
    const int px = (kTouchX * d.pixelWidth + d.logicalWidth * d.screens - 1) / (d.logicalWidth * d.screens);
    const int py = (kTouchY * d.pixelHeight + d.logicalHeight - 1) / d.logicalHeight;
    hd.ws.scripted.ready.push_back(Event{EventType::LeftDown, 1, px, py, 0});
    hd.ws.scripted.afterPass.push_back(Event{EventType::LeftUp, 1, px, py, 0});
  }
};

void BM_ScreenKeyToRelayByte(benchmark::State& state) {
  DemoConsole c;
  std::vector<double> latencies;
  for (auto _ : state) {
    // One pass with the key up gives the bytes every pass writes.
    gPort.recorded.clear();
    mainLoopPass(*c.organ);
    std::vector<uint8_t> baseline;
    for (const auto& a : gPort.recorded) baseline.push_back(a.value);
    const size_t perPass = baseline.size();
    gPort.recorded.clear();

    const uint64_t touched = steadyNs();
    c.touch();
    uint64_t out = 0;
    size_t scanned = 0;
    while (out == 0) {
      mainLoopPass(*c.organ);
      const auto& w = gPort.recorded;
      for (; scanned < w.size() && out == 0; ++scanned)
        if (perPass > 0 && w[scanned].value != baseline[scanned % perPass]) out = w[scanned].steadyNs;
      if (scanned > (1u << 21)) break;  // the key never reached a relay
    }
    const double seconds = out > touched ? (out - touched) / 1e9 : 0;
    state.SetIterationTime(seconds);
    latencies.push_back(seconds * 1e6);

    // The next touch lets the key go.
    c.touch();
    for (int i = 0; i < 4; ++i) mainLoopPass(*c.organ);
  }
  std::sort(latencies.begin(), latencies.end());
  if (!latencies.empty()) {
    state.counters["p50_us"] = latencies[latencies.size() / 2];
    state.counters["p99_us"] = latencies[latencies.size() * 99 / 100];
    state.counters["max_us"] = latencies.back();
  }
}
BENCHMARK(BM_ScreenKeyToRelayByte)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
