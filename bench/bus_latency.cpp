// The relay bus at the speed of a real port: the simulated port spends a
// cost on every access (busy, as a ppdev system call and an ISA bus cycle
// keep the loop busy), and a note-on arrives at a random moment from a
// player on another core. Measured through the real main loop, windowless,
// on the real clock, with real-time scheduling when the system grants it:
//
//   p50_us, p99_us      note-on handed to the MIDI driver -> the end of the
//                       bus cycle of the byte carrying the note's pipe
//   max_refresh_gap_ms  the longest time any card byte went without a write
//   cpu_pct             the console's CPU (all its threads) over the run,
//                       in % of one core
//
//   handler_p50_us, handler_p99_us  the same from the moment the driver's
//                       thread calls the console's input handler
//
// One benchmark per organ (the demo: 24 driven ranks, 4 keyboards; a large
// organ: 64 ranks, 8 keyboards) and per port cost. The stop drawn speaks on
// a rank in the middle of the declaration order, so that a bus writing every
// rank in order is neither at its best nor at its worst. BM_BusLatencyPlenum
// draws the ten stops of one keyboard of the large organ: a note then
// changes ten ranks, and the pipe measured is the one on the last of them.
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <atomic>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "ConsoleHarness.h"

namespace {

constexpr uint8_t kNoteOn = 0x90;
constexpr uint8_t kNoteOff = 0x80;
constexpr uint8_t kLowestNote = 36;  // key 0
constexpr uint8_t kKey = 28;         // E, its pipe in the middle byte of the rank's eight
constexpr uint8_t kVelocity = 100;
constexpr int kNotes = 300;
// A note arrives at any moment of a 20 ms window after the last one ended.
constexpr int kSpreadUs = 20000;

// 8 keyboards, 64 ranks on cards of the three driven types, each rank at its
// own card byte: ranks 0..31 alternate CARTE1X64 and CARTE4X64 at 07, 0F, ...,
// FF; ranks 32..63 are lower halves of CARTE2X64 (control base 8) at the
// same address bytes. Seven blocks of ten stops, stop k of block b sounding
// rank 10b + k (mod 64) from keyboard b, and the couplers.
std::string largeOrgan() {
  std::ifstream demoFile(std::string(ORGUE_SOURCE_DIR) + "/demo/Options.wri", std::ios::binary);
  std::stringstream demo;
  demo << demoFile.rdbuf();
  const std::string d = demo.str();
  const size_t from = d.find("COMBINAISONS");
  const size_t expression = d.find("EXPRESSION", from);
  const std::string tail = d.substr(from, d.find('\n', expression) + 1 - from);

  std::string t =
      "Grand orgue de mesure.\nPORT_BASE 378\nPORT_BASE_HALL 278\nMIDI_INPUTS:Teensy MIDI\n"
      "MIDI_OUTPUTS:Sampler MIDI\nECRANS 2 2560 740\nCLAVIERS 8\nDELTAXCLAV 20\nDX_DY_STOPS 16 22\n"
      "JEUX 64\nOUTPUTDB25 1\n";
  char line[80];
  for (int r = 0; r < 64; ++r) {
    const int address = (r % 32) * 8 + 7;
    const char* type = r >= 32 ? "CARTE2X64" : r % 2 ? "CARTE4X64" : "CARTE1X64";
    std::snprintf(line, sizeof line, "Rang %d;%03X;%s;FOND\n", r, address, type);
    t += line;
  }
  t += "\nBOUTONS BLACK\nNBLOCSBOUTONS 8\n";
  for (int b = 0; b < 7; ++b) {
    std::snprintf(line, sizeof line, "\nKEYBOARD\nCLAVIER %d\nXY0 %d %d\nCOL 4\nSTOPNUMBER 10\n", b,
                  60 + 300 * (b % 4), 75 + 300 * (b / 4));
    t += line;
    for (int k = 0; k < 10; ++k) {
      std::snprintf(line, sizeof line, "%d;Jeu %d;jeu_fond_on.bmp;jeu_fond_of.bmp;NB_MOVES:1\n%d %d 1 1 56\n",
                    10 * b + k + 1, 10 * b + k + 1, (10 * b + k) % 64, b);
      t += line;
    }
  }
  t += "\nKEYBOARD\nTIRASSES\nXY0 1300 400\nCOL 7\nSTOPNUMBER 2\n"
       "91;Pos./G.O.;tirasse_on.bmp;tirasse_of.bmp;NB_MOVES:1\nC0 C1 1 1 56\n"
       "92;Rec./G.O.;tirasse_on.bmp;tirasse_of.bmp;NB_MOVES:1\nC0 C2 1 1 56\n\n";
  return t + tail;
}

// The card byte that carries pipe p of rank r, and the bit of it.
struct PipeByte {
  int address = 0, base = 0, bit = 0;
};

PipeByte pipeByte(const OutputRank& rank, int pipe) {
  const int a = rank.cardAddress & 0xFF;
  const int q = pipe / 8, s = pipe % 8;
  switch (rank.cardType) {
    case kCard1x64:  // byte t(s) at sub-address 7 - s, pipe in bit 7 - q
      return {a & (0xF8 | (7 - s)), 0, 7 - q};
    case kCard2x64:  // byte m(q) at sub-address 7 - q
      return {a & (0xF8 | (7 - q)), (rank.cardAddress >> 8 & 3) == 0 ? 8 : 0, s};
    default:  // CARTE4X64: byte m(q) at address a - q
      return {a & (0xFF - q), 0, s};
  }
}

// The input handler as the driver calls it, with the moment noted first.
std::atomic<uint64_t> gHandlerNs{0};
platform::MidiInputHandler gRealHandler = nullptr;
void stampedHandler(uint32_t packed, void* context) {
  gHandlerNs.store(steadyNs(), std::memory_order_relaxed);
  gRealHandler(packed, context);
}

// Runs on the calling thread: every core but the loop's, so that the player
// never waits for the busy loop to let go of its core.
// At the MIDI driver thread's priority when the loop has one: the moment of
// the note is the moment it is handed over, not when a busy core lets the
// player run.
void leaveTheLoopsCore(const cpu_set_t& loop, bool realTime) {
  if (realTime) {
    sched_param p{};
    p.sched_priority = platform::kMidiThreadPriority;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &p);
  }
  cpu_set_t all;
  if (sched_getaffinity(0, sizeof all, &all) != 0) return;
  if (CPU_COUNT(&loop) != 1) return;  // the loop may run anywhere
  cpu_set_t others;
  CPU_ZERO(&others);
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (!CPU_ISSET(c, &loop)) CPU_SET(c, &others);
  sched_setaffinity(0, sizeof others, &others);
}

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Reads the port's record: the end of the first cycle writing the pipe's
// byte with the pipe's bit as wanted after fromNs, and every card byte's
// write times for the refresh gaps. The record is emptied as it is read.
struct BusReader {
  platform::Port& port;
  std::map<int, uint64_t> lastWrite;  // per card byte: address | base << 8
  uint64_t maxGapNs = 0;

  explicit BusReader(platform::Port& p) : port(p) {}

  uint64_t read(const PipeByte& pipe, bool sounding, uint64_t fromNs) {
    const auto& w = port.recorded;
    uint64_t found = 0;
    size_t i = 0;
    while (i < w.size()) {
      if (w[i].reg == platform::PortRegister::Data) {  // a key-contact read
        i += 7;
        continue;
      }
      if (i + 14 > w.size()) break;
      const int address = w[i + 2].value, base = w[i].value & 8, data = w[i + 8].value;
      const uint64_t end = w[i + 13].steadyNs;
      uint64_t& last = lastWrite[address | base << 8];
      if (last != 0) maxGapNs = std::max(maxGapNs, end - last);
      last = end;
      if (found == 0 && end >= fromNs && address == pipe.address && base == pipe.base &&
          ((data >> pipe.bit & 1) == 0) == sounding)
        found = end;
      i += 14;
    }
    port.recorded.clear();
    return found;
  }
};

void BM_BusLatency(benchmark::State& state, bool large, uint32_t costNs, bool plenum) {
  BenchConsole c(large ? "bus_latency_large" : "bus_latency_demo", BenchConsole::Screen::InMemory,
                 large ? largeOrgan() : std::string());
  Organ& o = *c.organ;
  c.bus.port.costNs = costNs;
  // The console waits for its player: one long wait.
  c.ws().scripted.waitUntil = c.ws().nowMs() + 24ull * 3600 * 1000;
  // The stop to sound: one whose rank lies in the middle of the declaration
  // order (demo: Quarte 2 of the Positif, rank 12; large: rank 31 from
  // keyboard 3).
  const int block = large ? 3 : 1, index = plenum ? 9 : large ? 1 : 3;
  const Move& move = o.stopBlocks[block].moves[index][0];
  o.stopBlocks[block].stops[index].stateByte = 1;
  if (plenum)
    for (int s = 0; s < o.stopBlocks[block].stopCount; ++s) o.stopBlocks[block].stops[s].stateByte = 1;
  const int rank = move.destination, keyboard = move.source;
  const int pipe = kKey + move.firstDestination - move.firstSource;
  const PipeByte target = pipeByte(o.ranks[rank], pipe);
  const uint32_t on = (kNoteOn | keyboard) | (kLowestNote + kKey) << 8 | kVelocity << 16;
  const uint32_t off = (kNoteOff | keyboard) | (kLowestNote + kKey) << 8;

  gRealHandler = c.io->midi.sim.handler.load();
  c.io->midi.sim.handler.store(stampedHandler);
  cpu_set_t loopCores;
  sched_getaffinity(0, sizeof loopCores, &loopCores);
  BusReader bus(c.bus.port);
  // Settle: every card written, the refresh under way.
  for (uint64_t end = steadyNs() + 100'000'000; steadyNs() < end;) mainLoopPass(o, c.bus);
  bus.read(target, true, ~uint64_t{0});
  bus.maxGapNs = 0;

  std::mt19937 random(1);
  std::vector<double> latencies, fromHandler;
  const double cpuStart = cpuSeconds();
  const uint64_t wallStart = steadyNs();
  for (auto _ : state) {
    for (const bool sounding : {true, false}) {
      std::atomic<uint64_t> arrived{~uint64_t{0}};
      const int lateUs = static_cast<int>(random() % kSpreadUs);
      std::atomic<bool> done{false};
      gHandlerNs = 0;
      std::thread player([&] {
        leaveTheLoopsCore(loopCores, c.realTime);
        std::this_thread::sleep_for(std::chrono::microseconds(lateUs));
        arrived = steadyNs();
        c.io->midi.simulateInput(sounding ? on : off);
        done = true;
      });
      uint64_t out = 0;
      for (uint64_t giveUp = steadyNs() + 2'000'000'000; (out == 0 || !done) && steadyNs() < giveUp;) {
        const uint64_t passStart = steadyNs();
        mainLoopPass(o, c.bus);
        // Reading the record between the wake and the pass that routes the
        // note would hold the note back: a pass the note arrived in is
        // followed by the next at once, and read after it.
        const uint64_t handled = gHandlerNs.load();
        if (handled != 0 && handled >= passStart) continue;
        const uint64_t seen = bus.read(target, sounding, arrived.load());
        if (out == 0) out = seen;
      }
      player.join();
      if (sounding) {
        const double seconds = out > arrived ? (out - arrived) / 1e9 : 0;
        state.SetIterationTime(seconds);
        latencies.push_back(seconds * 1e6);
        const uint64_t handled = gHandlerNs.load();
        fromHandler.push_back(out > handled ? (out - handled) / 1e3 : 0);
      }
    }
  }
  const double wall = (steadyNs() - wallStart) / 1e9;
  reportPercentiles(state, latencies, "");
  reportPercentiles(state, fromHandler, "handler_");
  state.counters.erase("max_us");
  state.counters.erase("handler_max_us");
  state.counters["max_refresh_gap_ms"] = bus.maxGapNs / 1e6;
  state.counters["cpu_pct"] = wall > 0 ? 100 * (cpuSeconds() - cpuStart) / wall : 0;
  state.SetLabel(std::string(large ? "64 ranks" : "24 ranks") + (plenum ? ", ten stops drawn" : "") + c.schedulingLabel());
  c.bus.port.costNs = 0;
}

const int registered = [] {
  for (const bool large : {false, true})
    for (const uint32_t cost : {0u, 500u, 1500u, 3000u}) {
      const std::string name = std::string("BM_BusLatency/") + (large ? "large" : "demo") + "/" +
                               std::to_string(cost) + "ns";
      benchmark::RegisterBenchmark(name.c_str(), BM_BusLatency, large, cost, false)
          ->UseManualTime()
          ->Iterations(kNotes)
          ->Unit(benchmark::kMicrosecond);
    }
  for (const uint32_t cost : {1500u, 3000u}) {
    const std::string name = "BM_BusLatencyPlenum/large/" + std::to_string(cost) + "ns";
    benchmark::RegisterBenchmark(name.c_str(), BM_BusLatency, true, cost, true)
        ->UseManualTime()
        ->Iterations(kNotes)
        ->Unit(benchmark::kMicrosecond);
  }
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
