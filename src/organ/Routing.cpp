// The routing pass: played keys through the transposition and the couplers
// to the drawn stops' ranks and the mixtures' pipes. Every mask is active-low,
// so every combining step is an AND: a 0 (key down, pipe speaking) in any
// source wins.
#include "organ/Routing.h"

#include <algorithm>
#include <cstdio>

#include "gfx/Display.h"
#include "midi/MidiOut.h"
#include "organ/Organ.h"

namespace {

// Whether the stop sounds; without a layer in use its state byte alone says
// (a layer's bytes lie elsewhere in the stop: one cache line less a stop).
inline bool sounds(const Stop* stop, bool layered) {
  return layered ? stopSounds(*stop) : (stop->stateByte.load(std::memory_order_relaxed) & kStopDrawn) != 0;
}

// Whether the stop sounds, as bit 0 of a byte.
inline uint64_t soundsBit(const Stop& s) {
  return ((s.stateByte.load(std::memory_order_relaxed) & kStopDrawn) | s.layerOn) & ~s.layerOff & kStopDrawn;
}

int keyboardsInUse(const Organ& o) { return std::clamp<int>(o.keyboardCount, 0, kKeyboardSlots); }

constexpr uint64_t kStopDrawnOfEachByte = 0x0101010101010101ull;

// Whether n stops (at most eight) sound, one byte each. Without a layer in
// use only the state bytes are read, as the registration alone decides.
template <int n>
inline uint64_t drawnFlags(const Stop* stop, bool layered) {
  uint64_t flags = 0;
  if (!layered) {
#pragma GCC unroll 8
    for (int j = 0; j < n; ++j) flags |= uint64_t{stop[j].stateByte.load(std::memory_order_relaxed)} << (8 * j);
    return flags & kStopDrawnOfEachByte;
  }
#pragma GCC unroll 8
  for (int j = 0; j < n; ++j) flags |= soundsBit(stop[j]) << (8 * j);
  return flags;
}

inline uint64_t drawnFlags(const Stop* stop, int n, bool layered) {
  uint64_t flags = 0;
  for (int j = 0; j < n; ++j) flags |= (layered ? soundsBit(stop[j]) : stop[j].stateByte.load(std::memory_order_relaxed) & kStopDrawn) << (8 * j);
  return flags;
}

// The layers beside the drawn registration into each stop's own bytes, once
// a pass and only when a layer changed.
void combineStopLayers(Organ& o) {
  StopLayers& layers = o.stopLayers;
  if (!layers.changed || !o.stopBlocks) return;
  layers.changed = 0;
  layers.inUse = 0;
  int position = 0;
  for (int b = 0; b < o.blockCount; ++b) {
    StopBlock& blk = o.stopBlocks[b];
    for (int i = 0; i < blk.stopCount && position < layers.stops; ++i, ++position) {
      uint8_t on = 0, off = 0;
      for (const StopLayer& l : layers.layer) {
        on |= l.on[position];
        off |= l.off[position];
      }
      blk.stops[i].layerOn = on ? kStopDrawn : 0;
      blk.stops[i].layerOff = off ? kStopDrawn : 0;
      layers.inUse |= on | off;
    }
  }
}

// The ANDs of the drawn stops and mixtures, by rank (a counting sort over
// tables sized at preparation: nothing allocated).
void regroupByRank(RoutingPlan& plan) {
  int32_t* start = plan.regroupStart.data();
  int32_t* fill = plan.regroupFill.data();
  int32_t* list = plan.regroupTerms.data();
  const RankAnd* ands = plan.ands.data();
  const uint64_t* stopDrawn = plan.stopDrawn.data();
  const uint8_t* mixtureDrawn = plan.mixtureDrawn.data();
  auto eachDrawnAnd = [&](auto&& f) {
    for (size_t g = 0; g < plan.stops.size(); ++g)
      if ((stopDrawn[g / kStopsPerDrawnWord] >> (8 * (g % kStopsPerDrawnWord))) & kStopDrawn)
        for (const RankAnd *a = ands + plan.stops[g].first, *end = a + plan.stops[g].count; a != end; ++a) f(*a);
    for (size_t m = 0; m < plan.mixtures.size(); ++m)
      if (mixtureDrawn[m])
        for (const RankAnd *a = ands + plan.mixtures[m].first, *end = a + plan.mixtures[m].count; a != end; ++a)
          f(*a);
  };
  std::fill(start, start + plan.ranks + 1, 0);
  eachDrawnAnd([&](const RankAnd& a) { ++start[a.rank + 1]; });
  for (int r = 0; r < plan.ranks; ++r) {
    start[r + 1] += start[r];
    fill[r] = start[r];
  }
  eachDrawnAnd([&](const RankAnd& a) { list[fill[a.rank]++] = a.term; });
  // A term ANDed twice into a rank (two stops of one keyboard over the same
  // range into one rank) counts once: lastRank marks the rank each term was
  // last taken into. The stop terms (numbered first) are read by number, an
  // even count of them, padded with the all-ones value; the mixture runs are
  // copied out whole, to be worked out in the rank, an even count of them
  // too (a run that keeps every pipe pads them).
  const int32_t stopTerms = static_cast<int32_t>(plan.coupledTerms.size());
  const int32_t allOnes = stopTerms;
  const PreparedMove* runs = plan.transposedTerms.data();
  int32_t* lastRank = plan.termLastRank.data();
  std::fill(lastRank, lastRank + plan.termLastRank.size(), -1);
  int32_t* terms = plan.rankTerms.data();
  RankMove* moves = plan.rankMoves.data();
  for (int r = 0; r < plan.ranks; ++r) {
    const int32_t* const termsFirst = terms;
    const RankMove* const movesFirst = moves;
    for (const int32_t *t = list + start[r], *last = list + fill[r]; t != last; ++t) {
      if (lastRank[*t] == r) continue;
      lastRank[*t] = r;
      if (*t < stopTerms) {
        *terms++ = *t;
      } else {
        const PreparedMove& run = runs[*t - stopTerms];
        *moves++ = RankMove{~run.range, run.source, run.rotate};
      }
    }
    if ((terms - termsFirst) % 2 != 0) *terms++ = allOnes;
    if ((moves - movesFirst) % 2 != 0) *moves++ = RankMove{kAllReleased, 0, 0};
    plan.rankCounts[r] = RankCounts{static_cast<int32_t>(terms - termsFirst), static_cast<int32_t>(moves - movesFirst)};
  }
}

}  // namespace

void O_Move_N1_N2(uint64_t& dest, uint64_t src, int firstDestination, int firstSource, int count) {
  PreparedMove m;
  if (resolveMove(firstDestination, firstSource, count, m)) applyMove(dest, src, m);
}

void routeKeys(Organ& o) {
  // The plan is made once at load (prepareRouting, the loader's last step):
  // a pass never prepares, so its cost never jumps on a Sunday morning. A
  // plan never prepared is empty, and routes nothing.
  RoutingPlan& plan = o.routing;
  const int keyboards = plan.keyboards;
  combineStopLayers(o);
  const bool layered = o.stopLayers.inUse != 0;

  // 1. Every source's keys together; key i played sounds key i +
  // transposition.
  const int t = o.transposition.load(std::memory_order_relaxed);
  PreparedMove transpose;
  const bool anyKey = resolveMove(t + 1, 1, kKeysPerKeyboard, transpose);
  for (int k = 0; k < keyboards; ++k) {
    o.clav64[k] = kAllReleased;
    if (anyKey) applyMove(o.clav64[k], playedKeys(o, k), transpose);
  }
  // 2. Coupled keys start as the keys themselves.
  RankMask* som = o.m_som.get();
  for (int k = 0; k < keyboards; ++k) o.clav64acc[k] = o.clav64[k];

  // 4. Couplers read the uncoupled masks, so a coupler never feeds another.
  const PreparedMove* moves = plan.couplerMoves.data();
  for (const StopRoute& s : plan.couplers) {
    if (!sounds(s.stop, layered)) continue;
    for (const PreparedMove* m = moves + s.first, *end = m + s.count; m != end; ++m)
      applyMove(o.clav64acc[m->destination], o.clav64[m->source], *m);
  }
  // Every stop term once: stops hear the coupled keys.
  uint64_t* term = plan.termValues.data();
  for (const PreparedMove& m : plan.coupledTerms) *term++ = moveTerm(o.clav64acc[m.source], m);
  term = plan.termValues.data();
  // 5. Which stops and mixtures are drawn; their ANDs regrouped by rank
  // when that changed. A block's state bytes are read eight at a time, bit 0
  // of each gathered into one byte of a word that is compared with the word
  // last seen: a pass reads every stop of a large organ, so every
  // instruction per stop counts.
  uint64_t* stopDrawn = plan.stopDrawn.data();
  uint64_t changed = 0;
  for (const StopSpan& span : plan.stopSpans) {
    const Stop* stop = span.stops;
    uint64_t* seen = stopDrawn + span.firstWord;
    for (const uint64_t* end = seen + span.fullWords; seen != end; ++seen, stop += kStopsPerDrawnWord) {
      const uint64_t now = drawnFlags<kStopsPerDrawnWord>(stop, layered);
      changed |= now ^ *seen;
      *seen = now;
    }
    if (span.tail) {
      const uint64_t now = drawnFlags(stop, span.tail, layered);
      changed |= now ^ *seen;
      *seen = now;
    }
  }
  uint8_t* mixtureDrawn = plan.mixtureDrawn.data();
  for (size_t m = 0; m < plan.mixtures.size(); ++m) {
    const uint8_t d = sounds(plan.mixtures[m].stop, layered);
    changed |= d ^ mixtureDrawn[m];
    mixtureDrawn[m] = d;
  }
  if (changed) regroupByRank(plan);
  // 6. Every rank: silent, then the terms of its drawn stops and its drawn
  // mixtures' runs, combined in registers and stored once. The ranks' lists
  // follow each other, so a pass just walks them.
  const RankCounts* counts = plan.rankCounts.data();
  const int32_t* list = plan.rankTerms.data();
  const RankMove* run = plan.rankMoves.data();
  for (int r = 0; r < plan.ranks; ++r) {
    // Two chains of ANDs, so that the processor runs them side by side.
    uint64_t v = kAllReleased, w = kAllReleased;
    for (const int32_t* end = list + counts[r].terms; list != end; list += 2) {
      v &= term[list[0]];
      w &= term[list[1]];
    }
    for (const RankMove* end = run + counts[r].moves; run != end; run += 2) {
      v &= run[0].keep | std::rotl(o.clav64[run[0].source], run[0].rotate);
      w &= run[1].keep | std::rotl(o.clav64[run[1].source], run[1].rotate);
    }
    som[r].mask = v & w;
  }
  // 7. Mixtures: the odd pipes of the keys that are down.
  const MixturePipes* pipes = plan.mixturePipes.data();
  for (const MixtureRoute& mx : plan.mixtures) {
    if (!*mixtureDrawn++) continue;
    uint64_t down = ~o.clav64[mx.keyboard] & mx.keys;
    while (down) {
      const int key = __builtin_ctzll(down);
      down &= down - 1;
      for (int i = mx.keyStart[key]; i < mx.keyStart[key + 1]; ++i) som[pipes[i].rank].mask &= pipes[i].keep;
    }
  }
  // 8. The tuner's held pipe sounds on its rank whatever is drawn.
  if (o.heldRank >= 0 && o.heldRank < plan.ranks) som[o.heldRank].mask &= o.heldPipes;
}

void resetInputKeys(Organ& o, bool allPressed) {
  const uint64_t v = allPressed ? 0 : kAllReleased;
  for (auto& source : o.heldKeys)
    for (int k = 0; k < keyboardsInUse(o); ++k) source[k].store(v, std::memory_order_relaxed);
}
