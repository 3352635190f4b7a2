// MIDI in to relay out: the time from a note-on arriving at the MIDI input
// (simulated device, delivered on its own thread) to the first byte on the
// parallel port that carries the new pipe, through the real main loop on the
// demo organ with its real wait: the loop sleeps between relay refreshes and
// the MIDI thread wakes it. The note arrives at a random moment of the
// loop's cycle, as a played note does.
//
// Two loops (the benchmark's argument): the windowless real-time loop (0),
// and the windowed loop on a real SDL window (1), which needs a display
// (run under xvfb-run; skipped without one). Two clocks: from the moment the
// player hands the note to the simulated driver (p50_us, p99_us), and from
// the moment the driver's thread calls the input handler (handler_p50_us,
// handler_p99_us), which leaves out the simulation's own hand-over. The
// handler's figure splits in two: to the first relay write of the pass that
// carries the pipe (to_writes_: the loop's wake-up and the steps before the
// relays), then to the pipe's own byte (in_writes_).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/Console.h"
#include "app/OrganLoading.h"
#include "gfx/Display.h"
#include "midi/MidiIo.h"
#include "organ/MidiReading.h"
#include "organ/Organ.h"
#include "organ/OrganMidi.h"
#include "organ/RelayBus.h"
#include "platform/Files.h"
#include "platform/Midi.h"
#include "platform/Port.h"
#include "platform/RealTime.h"
#include "platform/Windows.h"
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

// The input handler as the driver calls it, with the moment noted first.
std::atomic<uint64_t> gHandlerNs{0};
platform::MidiInputHandler gRealHandler = nullptr;
void stampedHandler(uint32_t packed) {
  gHandlerNs.store(steadyNs(), std::memory_order_relaxed);
  gRealHandler(packed);
}

struct DemoConsole {
  std::unique_ptr<HeadlessDisplay> headless;
  std::unique_ptr<platform::WindowSystem> windows;
  std::unique_ptr<Display> display;
  std::unique_ptr<Organ> organ = std::make_unique<Organ>();
  std::unique_ptr<MidiIo> io = std::make_unique<MidiIo>();
  bool ready = false;
  bool realTime = false;

  explicit DemoConsole(bool windowed) {
    std::string dir = makeScratchDir(windowed ? "note_to_relay_window" : "note_to_relay");
    std::filesystem::copy(std::string(ORGUE_SOURCE_DIR) + "/demo", dir,
                          std::filesystem::copy_options::recursive);
    // A stored combination file, as on a console in use: without one the
    // load shows its warning box, which in a real window waits for a click.
    std::filesystem::copy(std::string(ORGUE_SOURCE_DIR) + "/tests/fuzz/corpus/combination_file/demo_full.ORG",
                          dir + "/Options.ORG");
    if (!platform::enterFolder(dir)) std::abort();
    // The console's own redraw and window hooks, as main wires them.
    installConsoleHooks();
    gScreenRedraw = redrawConsoleScreens;
    platform::WindowSystem* ws;
    if (windowed) {
      windows = std::make_unique<platform::WindowSystem>();
      if (!windows->startSdl(nullptr)) return;
      display = std::make_unique<Display>(windows.get());
      display->screens = 2;
      display->pixelWidth = 2560;
      display->pixelHeight = 740;
      gDisplay = display.get();
      display->openMainWindow();
      ws = windows.get();
    } else {
      headless = std::make_unique<HeadlessDisplay>(2, 2560, 740);
      ws = &headless->ws;
      ws->scripted.realTime = true;
      ws->scripted.feed = [] { return true; };  // no script: the console runs on
      // ... inside one long wait, as a console waiting for its player.
      ws->scripted.waitUntil = ws->nowMs() + 24ull * 3600 * 1000;
    }
    // As the console does on the real clock: real-time scheduling for the
    // loop and the MIDI thread when the system grants it (it is noted in the
    // label), before the input opens.
    realTime = platform::startRealTime().empty();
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
    gRealHandler = io->midi.sim.handler.load();
    io->midi.sim.handler.store(stampedHandler);
    organ->pendingCommands = 0;  // no start-up general cancel and its flash
    for (int b = 0; b < organ->blockCount; ++b)
      for (int i = 0; i < organ->stopBlocks[b].stopCount; ++i) organ->stopBlocks[b].stops[i].stateByte = 1;
    for (int i = 0; i < 5; ++i) mainLoopPass(*organ);
    ready = true;
  }
  ~DemoConsole() {
    detachMidiOrgan();
    io->midi.stop();
    platform::closePort(gPort);
    gMidiIo = nullptr;
    gOrgan = nullptr;
    gDisplay = nullptr;
  }
};

void percentiles(benchmark::State& state, std::vector<double>& v, const std::string& prefix) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return;
  state.counters[prefix + "p50_us"] = v[v.size() / 2];
  state.counters[prefix + "p99_us"] = v[v.size() * 99 / 100];
  state.counters[prefix + "max_us"] = v.back();
}

void BM_NoteOnToRelayByte(benchmark::State& state) {
  const bool windowed = state.range(0) != 0;
  DemoConsole c(windowed);
  if (!c.ready) {
    state.SkipWithError("no display for a real window (run under xvfb-run)");
    for (auto _ : state) {
    }
    return;
  }
  std::mt19937 random(1);
  std::vector<double> latencies, fromHandler, toPassWrites, inPassWrites, passCounts;
  for (auto _ : state) {
    // One pass with the key up gives the bytes every pass writes.
    gPort.recorded.clear();
    mainLoopPass(*c.organ);
    std::vector<uint8_t> baseline;
    for (const auto& a : gPort.recorded) baseline.push_back(a.value);
    const size_t perPass = baseline.size();
    gPort.recorded.clear();

    std::atomic<uint64_t> arrived{0};
    // Anywhere in the loop's cycle: the relay refresh is every 10 ms.
    const int lateUs = static_cast<int>(random() % 12000);
    std::thread player([&] {
      std::this_thread::sleep_for(std::chrono::microseconds(lateUs));
      arrived = steadyNs();
      c.io->midi.simulateInput(kNoteOnChannel0 | kNote << 8 | kVelocity << 16);
    });
    uint64_t out = 0;
    uint64_t passFirstWrite = 0;  // the first port write of the pass that carried the pipe
    size_t scanned = 0;
    int passes = 0;
    while (out == 0) {
      mainLoopPass(*c.organ);
      ++passes;
      const auto& w = gPort.recorded;
      for (; scanned < w.size() && out == 0; ++scanned)
        if (perPass > 0 && w[scanned].value != baseline[scanned % perPass] && w[scanned].steadyNs >= arrived) {
          out = w[scanned].steadyNs;
          passFirstWrite = w[scanned - scanned % perPass].steadyNs;
        }
      if (scanned > (1u << 21)) break;  // the note never reached a relay
    }
    player.join();
    const double seconds = out > arrived ? (out - arrived) / 1e9 : 0;
    state.SetIterationTime(seconds);
    latencies.push_back(seconds * 1e6);
    const uint64_t handled = gHandlerNs.load();
    fromHandler.push_back(out > handled ? (out - handled) / 1e3 : 0);
    // Where the time goes: up to the pass's first relay write (the wake and
    // the steps before the relays), then within the relay writes.
    toPassWrites.push_back(passFirstWrite > handled ? (passFirstWrite - handled) / 1e3 : 0);
    inPassWrites.push_back(out > passFirstWrite ? (out - passFirstWrite) / 1e3 : 0);
    passCounts.push_back(passes);

    c.io->midi.simulateInput(kNoteOffChannel0 | kNote << 8);
    for (int i = 0; i < 3; ++i) mainLoopPass(*c.organ);
  }
  percentiles(state, latencies, "");
  percentiles(state, fromHandler, "handler_");
  percentiles(state, toPassWrites, "to_writes_");
  percentiles(state, inPassWrites, "in_writes_");
  std::sort(passCounts.begin(), passCounts.end());
  if (!passCounts.empty()) state.counters["passes_p50"] = passCounts[passCounts.size() / 2];
  state.SetLabel(std::string(windowed ? "real window" : "windowless real time") +
                 (c.realTime ? ", SCHED_FIFO" : ", normal scheduling"));
}
BENCHMARK(BM_NoteOnToRelayByte)->Arg(0)->Arg(1)->UseManualTime()->Iterations(500)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
