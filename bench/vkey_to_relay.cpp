// Screen key to relay out: the time from a touch on a key of the virtual
// keyboards (window 1) to the first byte on the parallel port that carries
// the key's pipe, through the real main loop on the demo organ with every
// stop drawn. The touch is a press and, one pass later, the release, as a
// quick finger gives them: the key is written into the played-key mask when
// the press is handled, and the pass that handles it routes and sends it.
#include "ConsoleHarness.h"

namespace {

using platform::Event;
using platform::EventType;

// Key 4 (E, MIDI note 40) of keyboard 0, below the black keys: keyboard 0 of
// the demo's four lies at (60, 111); slot 2 starts 18 units in.
constexpr int kTouchX = 60 + 18 + 4;
constexpr int kTouchY = 111 + 24;

// Every stop drawn and the virtual keyboards shown (the V key).
void showKeyboards(BenchConsole& c) {
  c.drawEveryStop();
  c.ws().scripted.ready.push_back(Event{EventType::KeyDown, 0, 0, 0, kKeyV});
  c.passes(5);
  if (c.organ->virtualKeyboardMode != 1) std::abort();
}

// A quick finger: the press now, the release one pass later.
void touchKey(BenchConsole& c) {
  const Display& d = c.shown();
  // Logical to pixels, rounded up so the window's conversion gives the point back.
  const int px = (kTouchX * d.pixelWidth + d.logicalWidth * d.screens - 1) / (d.logicalWidth * d.screens);
  const int py = (kTouchY * d.pixelHeight + d.logicalHeight - 1) / d.logicalHeight;
  c.ws().scripted.ready.push_back(Event{EventType::LeftDown, 1, px, py, 0});
  c.ws().scripted.afterPass.push_back(Event{EventType::LeftUp, 1, px, py, 0});
}

void BM_ScreenKeyToRelayByte(benchmark::State& state) {
  BenchConsole c("vkey_to_relay", BenchConsole::Screen::InMemory);
  showKeyboards(c);
  std::vector<double> latencies;
  CardLatches cards(c.bus.port);
  cards.prime(c);
  for (auto _ : state) {
    const uint64_t touched = steadyNs();
    touchKey(c);
    uint64_t out = 0;
    for (int passes = 0; out == 0 && passes < 1000000; ++passes) {  // else the key never reached a relay
      cards.forgetRecord();
      mainLoopPass(*c.organ, c.bus);
      out = cards.firstChange(touched);
    }
    const double seconds = out > touched ? (out - touched) / 1e9 : 0;
    state.SetIterationTime(seconds);
    latencies.push_back(seconds * 1e6);

    // The next touch lets the key go.
    touchKey(c);
    for (int i = 0; i < 4; ++i) mainLoopPass(*c.organ, c.bus);
  }
  reportPercentiles(state, latencies, "");
  state.SetLabel(std::string("in-memory display, real time") + c.schedulingLabel());
}
BENCHMARK(BM_ScreenKeyToRelayByte)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
