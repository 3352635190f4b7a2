// Touch to stop: the time from a press on a stop of the panel, sent through
// the display server to the console's real SDL window, to the moment the
// stop changes state, which the same pass draws and presents
// (drawn_p50_us, drawn_p99_us), and to the moment its message goes to the
// sampler (announced_p50_us, announced_p99_us). The press and its
// release are sent to the window with XSendEvent on a connection of their
// own, so they travel through the X server and the window system's queue as
// a touch screen's do. Each iteration draws or cancels the demo organ's first
// stop, in turn. Needs a display: run under xvfb-run (skipped without one).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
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
#include "x11/XTouch.h"

namespace {

uint64_t steadyNs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

struct WindowedConsole {
  std::unique_ptr<platform::WindowSystem> windows = std::make_unique<platform::WindowSystem>();
  std::unique_ptr<Display> display;
  std::unique_ptr<Organ> organ = std::make_unique<Organ>();
  std::unique_ptr<MidiIo> io = std::make_unique<MidiIo>();
  XTouch* touchScreen = nullptr;
  bool realTime = false;
  bool ready = false;

  WindowedConsole() {
    std::string dir = makeScratchDir("touch_to_stop");
    std::filesystem::copy(std::string(ORGUE_SOURCE_DIR) + "/demo", dir, std::filesystem::copy_options::recursive);
    // A stored combination file: without one the load's warning box waits
    // for a click.
    std::filesystem::copy(std::string(ORGUE_SOURCE_DIR) + "/tests/fuzz/corpus/combination_file/demo_full.ORG",
                          dir + "/Options.ORG");
    if (!platform::enterFolder(dir)) std::abort();
    installConsoleHooks();
    gScreenRedraw = redrawConsoleScreens;
    if (!windows->startSdl(nullptr)) return;
    display = std::make_unique<Display>(windows.get());
    display->screens = 2;
    display->pixelWidth = 2560;
    display->pixelHeight = 740;
    gDisplay = display.get();
    display->openMainWindow();
    touchScreen = openXTouch();
    if (!touchScreen) return;
    realTime = platform::startRealTime().empty();
    gMidiIo = io.get();
    io->midi.start(platform::MidiApi::Simulated);
    gOrgan = organ.get();
    loadOrgan(*organ, "Options.wri");
    io->midi.sim.inputs = {organ->midiInputName};
    io->midi.sim.outputs = {organ->midiOutputName};
    gPortUnavailable = false;
    platform::openPort(gPort, platform::PortBackend::Simulated, organ->portBase, nullptr);
    openMidiDevices(*organ);
    attachMidiOrgan(organ.get());
    display->panelRedraw = kRedrawFull;
    for (int i = 0; i < 20; ++i) mainLoopPass(*organ);
    ready = true;
  }
  ~WindowedConsole() {
    detachMidiOrgan();
    io->midi.stop();
    platform::closePort(gPort);
    closeXTouch(touchScreen);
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

size_t sentCount(const MidiIo& io) {
  size_t n = 0;
  for (const auto& lane : io.midi.sim.sent) n += static_cast<size_t>(lane.count.load(std::memory_order_acquire));
  return n;
}

void BM_TouchToStopDrawn(benchmark::State& state) {
  WindowedConsole c;
  if (!c.ready) {
    state.SkipWithError("no display for a real window (run under xvfb-run)");
    for (auto _ : state) {
    }
    return;
  }
  Organ& o = *c.organ;
  const Stop& stop = o.stopBlocks[0].stops[0];
  const Rect& area = stop.buttonArea;
  const int px = c.display->toPixelX((area.left + area.right) / 2);
  const int py = c.display->toPixelY((area.top + area.bottom) / 2);
  std::vector<double> drawn, announced, passes;
  for (auto _ : state) {
    c.io->midi.sim.clearSent();
    const uint8_t before = stop.stateByte.load() & 1;
    const uint64_t touched = steadyNs();
    sendXPress(c.touchScreen, px, py);
    // A watcher on the other core notes the moment the stop changes state
    // (the pass draws it at once and presents it before it ends) and the
    // moment its message is sent; the pass itself ends with the loop's wait,
    // so the end of the pass would not say when.
    std::atomic<uint64_t> drawnAt{0}, announcedAt{0};
    std::atomic<bool> watching{true};
    std::thread watcher([&] {
      while (watching.load(std::memory_order_relaxed) && (drawnAt == 0 || announcedAt == 0)) {
        if (drawnAt == 0 && (stop.stateByte.load() & 1) != before) drawnAt = steadyNs();
        if (announcedAt == 0 && sentCount(*c.io) > 0) announcedAt = steadyNs();
      }
    });
    int pass = 0;
    for (; pass < 1000 && (drawnAt == 0 || announcedAt == 0); ++pass) mainLoopPass(o);
    watching = false;
    watcher.join();
    if (drawnAt == 0) {
      state.SkipWithError("the touch never reached the stop");
      break;
    }
    state.SetIterationTime((drawnAt - touched) / 1e9);
    drawn.push_back((drawnAt - touched) / 1e3);
    passes.push_back(pass);
    passes.push_back(pass);
    if (announcedAt) announced.push_back((announcedAt - touched) / 1e3);
    // The finger lifts; the release and the redraw settle before the next touch.
    sendXRelease(c.touchScreen, px, py);
    for (int i = 0; i < 3; ++i) mainLoopPass(o);
  }
  percentiles(state, drawn, "drawn_");
  percentiles(state, announced, "announced_");
  std::sort(passes.begin(), passes.end());
  if (!passes.empty()) state.counters["passes_p50"] = passes[passes.size() / 2];
  std::sort(passes.begin(), passes.end());
  if (!passes.empty()) state.counters["passes_p50"] = passes[passes.size() / 2];
  state.SetLabel(std::string("real window, XSendEvent") + (c.realTime ? ", SCHED_FIFO" : ", normal scheduling"));
}
BENCHMARK(BM_TouchToStopDrawn)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
