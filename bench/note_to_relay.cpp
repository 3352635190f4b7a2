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
//
// The windowless loop also takes the note while the console waits (the
// second argument): on the idle panel (0), during a button's 200 ms flash
// (1), and while the MIDI file player plays a piece (2). The pipes must not
// notice the difference.
#include <atomic>
#include <random>
#include <thread>

#include "ConsoleHarness.h"
#include "gfx/FileChooser.h"
#include "midifile/MidiPlayer.h"

namespace {

constexpr uint8_t kNoteOnChannel0 = 0x90;
constexpr uint8_t kNoteOffChannel0 = 0x80;
constexpr uint8_t kNote = 40;
constexpr uint8_t kVelocity = 100;

// The input handler as the driver calls it, with the moment noted first.
std::atomic<uint64_t> gHandlerNs{0};
platform::MidiInputHandler gRealHandler = nullptr;
void stampedHandler(uint32_t packed, void* context) {
  gHandlerNs.store(steadyNs(), std::memory_order_relaxed);
  gRealHandler(packed, context);
}

// Where the note finds the console.
enum Waiting { kIdlePanel = 0, kInAFlash = 1, kPlayerPlaying = 2 };
constexpr const char* kWaitingLabel[] = {"", ", during a flash", ", while the player plays"};

// A piece of one note 400 ms long (96 ticks a quarter, 120 a minute).
constexpr char kPiece[] = "MThd\0\0\0\6\0\0\0\1\0\140MTrk\0\0\0\14\0\220\60\144\115\200\60\100\0\377\57\0";

void BM_NoteOnToRelayByte(benchmark::State& state) {
  const bool windowed = state.range(0) != 0;
  const auto waiting = static_cast<Waiting>(state.range(1));
  BenchConsole c(windowed ? "note_to_relay_window" : "note_to_relay",
                 windowed ? BenchConsole::Screen::RealWindow : BenchConsole::Screen::InMemory);
  if (c.ready) {
    // Without a window the console runs inside one long wait, as a console
    // waiting for its player.
    if (!windowed) c.ws().scripted.waitUntil = c.ws().nowMs() + 24ull * 3600 * 1000;
    gRealHandler = c.io->midi.sim.handler.load();
    c.io->midi.sim.handler.store(stampedHandler);
    c.drawEveryStop();
    c.passes(5);
    if (waiting == kPlayerPlaying) writeText("piece.mid", std::string(kPiece, sizeof kPiece - 1));
  }
  if (!c.ready) {
    state.SkipWithError("no display for a real window (run under xvfb-run)");
    for (auto _ : state) {
    }
    return;
  }
  std::mt19937 random(1);
  CardLatches cards(c.bus.port);
  cards.prime(c);
  std::vector<double> latencies, fromHandler, toPassWrites, inPassWrites, passCounts;
  for (auto _ : state) {
    std::atomic<uint64_t> arrived{0};
    // Anywhere in the loop's cycle: the relay refresh is every 15 ms.
    const int lateUs = static_cast<int>(random() % 17000);
    std::thread player([&] {
      std::this_thread::sleep_for(std::chrono::microseconds(lateUs));
      arrived = steadyNs();
      c.io->midi.simulateInput(kNoteOnChannel0 | kNote << 8 | kVelocity << 16);
    });
    uint64_t out = 0;
    uint64_t passFirstWrite = 0;  // the first port write of the pass that carried the pipe
    int passes = 0;
    if (waiting != kIdlePanel) {
      // The console waits from before the note until after it: the flash or
      // the piece lasts far longer than the note's delay.
      cards.forgetRecord();
      Display& d = *gDisplay;
      if (waiting == kInAFlash) {
        d.flash(200);
      } else {
        queueChooserAnswer(d, "piece.mid");
        queueChooserCancel(d);
        midiPlayer().playMidiFiles(*c.organ, d);
      }
      out = cards.firstChange(arrived.load());
      passFirstWrite = out;
      passes = 1;
    }
    while (out == 0) {
      cards.forgetRecord();
      mainLoopPass(*c.organ, c.bus);
      ++passes;
      out = cards.firstChange(arrived.load());
      if (out != 0) passFirstWrite = c.bus.port.recorded.front().steadyNs;
      if (passes > 1000000) break;  // the note never reached a relay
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
    for (int i = 0; i < 3; ++i) mainLoopPass(*c.organ, c.bus);
  }
  reportPercentiles(state, latencies, "");
  reportPercentiles(state, fromHandler, "handler_");
  reportPercentiles(state, toPassWrites, "to_writes_");
  reportPercentiles(state, inPassWrites, "in_writes_");
  std::sort(passCounts.begin(), passCounts.end());
  if (!passCounts.empty()) state.counters["passes_p50"] = passCounts[passCounts.size() / 2];
  state.SetLabel(std::string(windowed ? "real window" : "windowless real time") + kWaitingLabel[waiting] +
                 c.schedulingLabel());
}
BENCHMARK(BM_NoteOnToRelayByte)
    ->Args({0, kIdlePanel})
    ->Args({1, kIdlePanel})
    ->UseManualTime()->Iterations(500)->Unit(benchmark::kMicrosecond);
// A flash or a piece per note: fewer notes.
BENCHMARK(BM_NoteOnToRelayByte)
    ->Args({0, kInAFlash})
    ->Args({0, kPlayerPlaying})
    ->UseManualTime()->Iterations(100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
