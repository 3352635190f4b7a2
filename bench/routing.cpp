// One routing pass on a large organ (8 keyboards, 64 ranks, 320 drawn stops
// of two moves each, 20 couplers, 8 mixtures of 7 rows x 64 notes, half the
// keys down), against a plain key-by-key implementation of the same rules
// kept here as the yardstick; and one relay output pass over 64 ranks on the
// simulated port. The pass must not allocate: a counting operator new checks
// it and the figure is reported as allocs_per_pass.
//
// Mixtures come in two kinds (the benchmark's argument): realistic ones (0),
// whose rows sound one rank at a fixed pitch above the key and break back an
// octave every sixteen keys, as a Fourniture does; and random tables (1),
// every note of every row on a rank and pipe of its own, which no run covers.
// Before anything is timed, both implementations must agree on both organs
// over many random states of keys, transposition and drawn stops.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>

#include "organ/Organ.h"
#include "organ/RelayBus.h"
#include "organ/Routing.h"
#include "platform/Port.h"

#include "AllocationCounter.h"

namespace {

constexpr int kKeyboards = 8;
constexpr int kRanks = 64;
constexpr int kStopsPerBlock = 40;  // 8 stop blocks: 320 stops
constexpr int kCouplers = 20;
constexpr int kMixtures = 8;
constexpr int kMixtureStopBase = 1000;

// Pitch of each mixture row above the key, in semitones (octave, twelfth,
// fifteenth, ...).
constexpr int kRowPitch[kMixtureRows] = {12, 19, 24, 31, 36, 43, 48};
constexpr int kBreakEvery = 16;

std::unique_ptr<Organ> largeOrgan(bool randomMixtures) {
  std::mt19937 rng(1234);
  auto o = std::make_unique<Organ>();
  o->keyboardCount = kKeyboards;
  o->rankCount = kRanks;
  o->m_som.reset(new RankMask[kRanks]);
  o->ranks.reset(new OutputRank[kRanks]);
  for (int r = 0; r < kRanks; ++r) {
    const CardType types[] = {kCard1x64, kCard2x64, kCard4x64};
    o->ranks[r].cardType = types[r % 3];
    o->ranks[r].cardAddress = (r % 3 == 1 ? 0x100 : 0) | ((r * 8 + 7) & 0xFF);
  }
  o->blockCount = kKeyboards + 1;
  o->stopBlocks.reset(new StopBlock[o->blockCount]);
  int number = 1;
  for (int b = 0; b < kKeyboards; ++b) {
    StopBlock& blk = o->stopBlocks[b];
    blk.createStops(kStopsPerBlock);
    for (int s = 0; s < kStopsPerBlock; ++s) {
      Stop& st = blk.stops[s];
      // The first stop of each block carries that block's mixture.
      st.stopNumber = s == 0 ? kMixtureStopBase + b : number++;
      st.stateByte = 1;
      blk.moveCounts[s] = 2;
      blk.moves[s].reset(new Move[2]);
      const int rank = static_cast<int>(rng() % kRanks);
      blk.moves[s][0] = Move{rank, 0, b, 0, 1, 1, 64};
      blk.moves[s][1] = Move{(rank + 7) % kRanks, 0, b, 0, 13, 1, 52};
    }
  }
  StopBlock& cpl = o->stopBlocks[kKeyboards];
  cpl.createStops(kCouplers);
  for (int c = 0; c < kCouplers; ++c) {
    cpl.stops[c].stopNumber = number++;
    cpl.stops[c].stateByte = 1;
    cpl.moveCounts[c] = 1;
    cpl.moves[c].reset(new Move[1]);
    const int dest = c % kKeyboards, src = (c + 1 + c / kKeyboards) % kKeyboards;
    cpl.moves[c][0] = Move{dest, 'C', src, 'C', 1, 1, 64};
  }
  o->mixtures.reset(new MixtureRecord[kMixtures]);
  o->mixtureCount = kMixtures;
  for (int m = 0; m < kMixtures; ++m) {
    MixtureRecord& mx = o->mixtures[m];
    mx.stopNumber = kMixtureStopBase + m;
    mx.rowCount = kMixtureRows;
    mx.noteCount = kMixtureNotes;
    for (int j = 0; j < kMixtureNotes; ++j) {
      mx.keyPositions[j] = static_cast<uint8_t>(j);
      for (int i = 0; i < kMixtureRows; ++i) {
        if (randomMixtures) {
          mx.rankIndexes[i][j] = static_cast<int32_t>(rng() % kRanks);
          mx.pipeBits[i][j] = static_cast<int32_t>(rng() % 64);
          continue;
        }
        // One rank per row; the row's pitch falls an octave at each break
        // and stays on the rank's 64 pipes.
        int pipe = j + kRowPitch[i] - 12 * (j / kBreakEvery);
        while (pipe > 63) pipe -= 12;
        if (pipe < j) pipe = j;
        mx.rankIndexes[i][j] = (m * 5 + i) % kRanks;
        mx.pipeBits[i][j] = pipe;
      }
    }
  }
  for (int k = 0; k < kKeyboards; ++k) o->heldKeys[kKeysConsole][k] = 0xAAAAAAAAAAAAAAAAull ^ (k & 1 ? ~0ull : 0);
  o->transposition = 2;
  prepareRouting(*o);
  return o;
}

// The same rules, key by key, reading the organ's records as loaded: what a
// straightforward implementation would do on every pass.
void moveKeyByKey(uint64_t& dst, uint64_t src, int a, int b, int c) {
  for (int j = 0; j < c; ++j) {
    const int d = a - 1 + j, s = b - 1 + j;
    if (d >= 0 && d < 64 && s >= 0 && s < 64 && !((src >> s) & 1)) dst &= ~(uint64_t{1} << d);
  }
}

void routeKeyByKey(Organ& o) {
  const int kbs = o.keyboardCount;
  const int t = o.transposition.load(std::memory_order_relaxed);
  for (int k = 0; k < kbs; ++k) {
    o.clav64[k] = kAllReleased;
    moveKeyByKey(o.clav64[k], o.heldKeys[kKeysConsole][k].load(std::memory_order_relaxed), t + 1, 1, 64);
  }
  for (int r = 0; r < o.rankCount; ++r) o.m_som[r].mask = kAllReleased;
  for (int k = 0; k < kbs; ++k) o.clav64acc[k] = o.clav64[k];
  const int last = o.blockCount - 1;
  const StopBlock& cpl = o.stopBlocks[last];
  for (int s = 0; s < cpl.stopCount; ++s) {
    if (!(cpl.stops[s].stateByte & 1)) continue;
    for (int m = 0; m < cpl.moveCounts[s]; ++m) {
      const Move& mv = cpl.moves[s][m];
      if (mv.destinationKind != 'C' || mv.destination < 0 || mv.destination >= kbs || mv.source < 0 || mv.source >= kbs)
        continue;
      moveKeyByKey(o.clav64acc[mv.destination], o.clav64[mv.source], mv.firstDestination, mv.firstSource, mv.count);
    }
  }
  for (int b = 0; b < last; ++b) {
    const StopBlock& blk = o.stopBlocks[b];
    for (int s = 0; s < blk.stopCount; ++s) {
      if (!(blk.stops[s].stateByte & 1)) continue;
      for (int m = 0; m < blk.moveCounts[s]; ++m) {
        const Move& mv = blk.moves[s][m];
        if (mv.destinationKind != 0 || mv.destination < 0 || mv.destination >= o.rankCount || mv.source < 0 ||
            mv.source >= kbs)
          continue;
        moveKeyByKey(o.m_som[mv.destination].mask, o.clav64acc[mv.source], mv.firstDestination, mv.firstSource,
                     mv.count);
      }
    }
  }
  for (int b = 0; b < o.blockCount && b < kbs; ++b) {
    const StopBlock& blk = o.stopBlocks[b];
    for (int s = 0; s < blk.stopCount; ++s) {
      if (!(blk.stops[s].stateByte & 1)) continue;
      for (int m = 0; m < o.mixtureCount; ++m) {
        const MixtureRecord& mx = o.mixtures[m];
        if (mx.stopNumber != blk.stops[s].stopNumber) continue;
        for (int i = 0; i < mx.rowCount; ++i) {
          for (int j = 0; j < mx.noteCount; ++j) {
            const int key = mx.keyPositions[j], rank = mx.rankIndexes[i][j], bit = mx.pipeBits[i][j];
            if (key > 63 || rank < 0 || rank >= o.rankCount || bit < 0 || bit > 63) continue;
            if (!((o.clav64[b] >> key) & 1)) o.m_som[rank].mask &= ~(uint64_t{1} << bit);
          }
        }
      }
    }
  }
}

// Random key masks (about half the keys down), transposition and drawn
// stops; both implementations must give the same ranks.
void checkAgainstKeyByKey(Organ& o, const char* what) {
  std::mt19937_64 rng(99);
  for (int round = 0; round < 300; ++round) {
    for (int k = 0; k < kKeyboards; ++k) o.heldKeys[kKeysConsole][k] = rng() | (round % 3 == 0 ? rng() : 0);
    o.transposition = static_cast<int>(rng() % 9) - 4;
    for (int b = 0; b < o.blockCount; ++b)
      for (int s = 0; s < o.stopBlocks[b].stopCount; ++s) o.stopBlocks[b].stops[s].stateByte = rng() % 4 != 0;
    routeKeys(o);
    uint64_t fast[kRanks];
    for (int r = 0; r < kRanks; ++r) fast[r] = o.m_som[r].mask;
    routeKeyByKey(o);
    for (int r = 0; r < kRanks; ++r) {
      if (fast[r] != o.m_som[r].mask) {
        std::fprintf(stderr, "routing (%s, state %d): rank %d differs from the key-by-key rules\n", what, round, r);
        std::abort();
      }
    }
  }
}

Organ& organ(bool randomMixtures) {
  static std::unique_ptr<Organ> made[2];
  std::unique_ptr<Organ>& o = made[randomMixtures];
  if (!o) {
    // Both implementations must agree before either is timed.
    o = largeOrgan(randomMixtures);
    checkAgainstKeyByKey(*o, randomMixtures ? "random mixtures" : "realistic mixtures");
    o = largeOrgan(randomMixtures);
  }
  return *o;
}

const char* mixtureLabel(int64_t arg) { return arg ? "random mixture tables" : "realistic mixtures"; }

double nsPerPass(Organ& o, void (*route)(Organ&), int passes) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < passes; ++i) {
    route(o);
    benchmark::DoNotOptimize(o.m_som[0].mask);
  }
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / passes;
}

void BM_RoutePass(benchmark::State& state) {
  Organ& o = organ(state.range(0) != 0);
  routeKeys(o);
  const long before = gAllocations.load();
  for (auto _ : state) {
    routeKeys(o);
    benchmark::DoNotOptimize(o.m_som[0].mask);
  }
  state.counters["allocs_per_pass"] =
      static_cast<double>(gAllocations.load() - before) / static_cast<double>(state.iterations());
  // The ratio to the key-by-key rules, both timed here, one after the other.
  const double reference = nsPerPass(o, routeKeyByKey, 2000);
  const double fast = nsPerPass(o, routeKeys, 20000);
  state.counters["x_key_by_key"] = reference / fast;
  state.SetLabel(mixtureLabel(state.range(0)));
}
BENCHMARK(BM_RoutePass)->Arg(0)->Arg(1);

// The pass on which a stop has just been drawn or cancelled (a touch, a
// stop message, a combination): the drawn ANDs are regrouped by rank first.
void BM_RoutePassStopChanged(benchmark::State& state) {
  Organ& o = organ(state.range(0) != 0);
  routeKeys(o);
  std::atomic<uint8_t>& flipped = o.stopBlocks[3].stops[7].stateByte;
  const long before = gAllocations.load();
  for (auto _ : state) {
    flipped ^= 1;
    routeKeys(o);
    benchmark::DoNotOptimize(o.m_som[0].mask);
  }
  state.counters["allocs_per_pass"] =
      static_cast<double>(gAllocations.load() - before) / static_cast<double>(state.iterations());
  flipped = 1;
  state.SetLabel(mixtureLabel(state.range(0)));
}
BENCHMARK(BM_RoutePassStopChanged)->Arg(0)->Arg(1);

void BM_RouteKeyByKey(benchmark::State& state) {
  Organ& o = organ(state.range(0) != 0);
  for (auto _ : state) {
    routeKeyByKey(o);
    benchmark::DoNotOptimize(o.m_som[0].mask);
  }
  state.SetLabel(mixtureLabel(state.range(0)));
}
BENCHMARK(BM_RouteKeyByKey)->Arg(0)->Arg(1);

// 64 ranks of the three driven card types: 64 x 112 port writes, every
// rank as if its card had never been written.
void BM_RelayOutputPass(benchmark::State& state) {
  Organ& o = organ(false);
  RelayBus bus;
  platform::openPort(bus.port, platform::PortBackend::Simulated, 0x378, nullptr);
  const long before = gAllocations.load();
  for (auto _ : state) {
    for (int r = 0; r < o.rankCount; ++r) o.m_som[r].sentAtUs = kNeverSent;
    sendRelayOutputs(bus, o);
  }
  state.counters["allocs_per_pass"] =
      static_cast<double>(gAllocations.load() - before) / static_cast<double>(state.iterations());
  platform::closePort(bus.port);
}
BENCHMARK(BM_RelayOutputPass);

}  // namespace

BENCHMARK_MAIN();
