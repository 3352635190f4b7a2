// Touch to stop: the time from a press on a stop of the panel, sent through
// the display server to the console's real SDL window, to the moment the
// stop changes state, which the same pass draws and presents
// (drawn_p50_us, drawn_p99_us), and to the moment its message goes to the
// sampler (announced_p50_us, announced_p99_us). The press and its
// release are sent to the window with XSendEvent on a connection of their
// own, so they travel through the X server and the window system's queue as
// a touch screen's do. Each iteration draws or cancels the demo organ's first
// stop, in turn. Needs a display: run under xvfb-run (skipped without one).
#include <atomic>
#include <thread>

#include "ConsoleHarness.h"
#include "x11/XTouch.h"

namespace {

size_t sentCount(const MidiIo& io) {
  size_t n = 0;
  for (const auto& lane : io.midi.sim.sent) n += static_cast<size_t>(lane.count.load(std::memory_order_acquire));
  return n;
}

void BM_TouchToStopDrawn(benchmark::State& state) {
  BenchConsole c("touch_to_stop", BenchConsole::Screen::RealWindow);
  XTouch* touchScreen = c.ready ? openXTouch() : nullptr;
  if (touchScreen) {
    c.display->panelRedraw = kRedrawFull;
    c.passes(20);
  }
  if (!touchScreen) {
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
    sendXPress(touchScreen, px, py);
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
    for (; pass < 1000 && (drawnAt == 0 || announcedAt == 0); ++pass) mainLoopPass(o, c.bus);
    watching = false;
    watcher.join();
    if (drawnAt == 0) {
      state.SkipWithError("the touch never reached the stop");
      break;
    }
    state.SetIterationTime((drawnAt - touched) / 1e9);
    drawn.push_back((drawnAt - touched) / 1e3);
    passes.push_back(pass);
    if (announcedAt) announced.push_back((announcedAt - touched) / 1e3);
    // The finger lifts; the release and the redraw settle before the next touch.
    sendXRelease(touchScreen, px, py);
    for (int i = 0; i < 3; ++i) mainLoopPass(o, c.bus);
  }
  reportPercentiles(state, drawn, "drawn_");
  reportPercentiles(state, announced, "announced_");
  std::sort(passes.begin(), passes.end());
  if (!passes.empty()) state.counters["passes_p50"] = passes[passes.size() / 2];
  state.SetLabel(std::string("real window, XSendEvent") + c.schedulingLabel());
  closeXTouch(touchScreen);
}
BENCHMARK(BM_TouchToStopDrawn)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
