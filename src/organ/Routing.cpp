// The routing pass: played keys through the transposition and the couplers
// to the drawn stops' ranks and the mixtures' pipes. Every mask is active-low,
// so every combining step is an AND: a 0 (key down, pipe speaking) in any
// source wins.
#include "organ/Routing.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "gfx/Display.h"
#include "midi/MidiOut.h"
#include "organ/Organ.h"

namespace {

constexpr uint8_t kDrawnBit = 1;               // bit 0 of a stop's state byte
constexpr uint64_t kDrawnBitOfEachByte = 0x0101010101010101ull;
constexpr int kGatesPerWord = 8;               // stop blocks are padded to this in gateDrawn
constexpr int kTransposeController = 11;       // control change on the command channel
constexpr int kTransposeOffset = 7;            // the value sent is transposition + 7
constexpr int kMidiDataMax = 127;

inline bool drawn(const std::atomic<uint8_t>* stateByte) {
  return (stateByte->load(std::memory_order_relaxed) & kDrawnBit) != 0;
}

int keyboardsInUse(const Organ& o) { return std::clamp<int>(o.keyboardCount, 0, kKeyboardSlots); }

// The ANDs of the drawn stops and mixtures, by rank (a counting sort over
// tables sized at preparation: nothing allocated).
void regroupByRank(RoutingPlan& plan) {
  int32_t* start = plan.rankTermStart.data();
  int32_t* fill = plan.rankTermFill.data();
  int32_t* list = plan.regroupScratch.data();
  const RankAnd* ands = plan.ands.data();
  const uint8_t* drawnNow = plan.gateDrawn.data();
  const size_t stopGates = plan.stops.size();
  auto eachDrawnAnd = [&](auto&& f) {
    for (size_t g = 0; g < stopGates; ++g)
      if (drawnNow[g])
        for (const RankAnd *a = ands + plan.stops[g].first, *end = a + plan.stops[g].count; a != end; ++a) f(*a);
    for (size_t m = 0; m < plan.mixtures.size(); ++m)
      if (drawnNow[stopGates + m])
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
  // last taken into. The stop terms (numbered first) are read by number;
  // the mixture runs are copied out whole, to be worked out in the rank.
  const int32_t stopTerms = static_cast<int32_t>(plan.coupledTerms.size());
  const PreparedMove* runs = plan.transposedTerms.data();
  int32_t* lastRank = plan.termLastRank.data();
  std::fill(lastRank, lastRank + plan.termLastRank.size(), -1);
  int32_t* terms = plan.rankTerms.data();
  int32_t* moveStart = plan.rankMoveStart.data();
  RankMove* moves = plan.rankMoves.data();
  int32_t termsOut = 0, movesOut = 0;
  for (int r = 0; r < plan.ranks; ++r) {
    const int32_t* first = list + start[r];
    const int32_t* last = list + fill[r];
    start[r] = termsOut;
    moveStart[r] = movesOut;
    for (; first != last; ++first) {
      const int32_t t = *first;
      if (lastRank[t] == r) continue;
      lastRank[t] = r;
      if (t < stopTerms) {
        terms[termsOut++] = t;
      } else {
        const PreparedMove& run = runs[t - stopTerms];
        moves[movesOut++] = RankMove{~run.range, run.source, run.right, run.left};
      }
    }
  }
  start[plan.ranks] = termsOut;
  moveStart[plan.ranks] = movesOut;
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

  // 1. Transposition: key i played sounds key i + transposition.
  const int t = o.transposition.load(std::memory_order_relaxed);
  PreparedMove transpose;
  const bool anyKey = resolveMove(t + 1, 1, kKeysPerMask, transpose);
  for (int k = 0; k < keyboards; ++k) {
    o.clav64[k] = kAllReleased;
    if (anyKey) applyMove(o.clav64[k], o.clav64in[k].load(std::memory_order_relaxed), transpose);
  }
  // 2. Coupled keys start as the keys themselves.
  RankMask* som = o.m_som.get();
  for (int k = 0; k < keyboards; ++k) o.clav64acc[k] = o.clav64[k];

  // 4. Couplers read the uncoupled masks, so a coupler never feeds another.
  const PreparedMove* moves = plan.couplerMoves.data();
  for (const StopRoute& s : plan.couplers) {
    if (!drawn(s.stateByte)) continue;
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
  uint8_t* seen = plan.gateDrawn.data();
  uint64_t changed = 0;
  for (const StopSpan& span : plan.stopSpans) {
    for (int first = 0; first < span.count; first += kGatesPerWord) {
      const Stop* stop = span.stops + first;
      const int n = std::min(span.count - first, kGatesPerWord);
      uint64_t now = 0;
      if (n == kGatesPerWord) {
#pragma GCC unroll 8
        for (int j = 0; j < kGatesPerWord; ++j) now |= uint64_t{stop[j].stateByte.load(std::memory_order_relaxed)} << (8 * j);
      } else {
        for (int j = 0; j < n; ++j) now |= uint64_t{stop[j].stateByte.load(std::memory_order_relaxed)} << (8 * j);
      }
      now &= kDrawnBitOfEachByte;
      uint8_t* flags = seen + span.gate + first;
      uint64_t before;
      std::memcpy(&before, flags, sizeof before);
      changed |= now ^ before;
      std::memcpy(flags, &now, sizeof now);
    }
  }
  seen += plan.stops.size();
  for (const MixtureRoute& mx : plan.mixtures) {
    const uint8_t d = drawn(mx.stateByte);
    changed |= d ^ *seen;
    *seen++ = d;
  }
  if (changed) regroupByRank(plan);
  // 6. Every rank: silent, then the terms of its drawn stops and its drawn
  // mixtures' runs, combined in a register and stored once.
  const int32_t* start = plan.rankTermStart.data();
  const int32_t* list = plan.rankTerms.data();
  const int32_t* moveStart = plan.rankMoveStart.data();
  const RankMove* runs = plan.rankMoves.data();
  for (int r = 0; r < plan.ranks; ++r) {
    // Two chains of ANDs, so that the processor runs them side by side.
    uint64_t v = kAllReleased, w = kAllReleased;
    int32_t i = start[r];
    const int32_t end = start[r + 1];
    for (; i + 1 < end; i += 2) {
      v &= term[list[i]];
      w &= term[list[i + 1]];
    }
    if (i < end) v &= term[list[i]];
    for (const RankMove *m = runs + moveStart[r], *last = runs + moveStart[r + 1]; m != last; ++m)
      w &= m->keep | ((o.clav64[m->source] >> m->right) << m->left);
    som[r].mask = v & w;
  }
  // 7. Mixtures: the odd pipes of the keys that are down.
  const MixturePipes* pipes = plan.mixturePipes.data();
  const uint8_t* mixtureDrawn = plan.gateDrawn.data() + plan.stops.size();
  for (const MixtureRoute& mx : plan.mixtures) {
    if (!*mixtureDrawn++) continue;
    uint64_t down = ~o.clav64[mx.keyboard] & mx.keys;
    while (down) {
      const int key = __builtin_ctzll(down);
      down &= down - 1;
      for (int i = mx.keyStart[key]; i < mx.keyStart[key + 1]; ++i) som[pipes[i].rank].mask &= ~pipes[i].pipes;
    }
  }
}

void resetInputKeys(Organ& o, bool allPressed) {
  const uint64_t v = allPressed ? 0 : kAllReleased;
  for (int k = 0; k < keyboardsInUse(o); ++k) o.clav64in[k].store(v, std::memory_order_relaxed);
}

namespace {

// After a change from the screen: show the value at once, tell the sound
// generator, and have the console screens redrawn.
void announceTransposition(Organ& o, int t) {
  char text[16];
  std::snprintf(text, sizeof text, "%2d", t);
  o.transposeValueButton.setLabel(text);
  drawButton(o.transposeValueButton);
  gDisplay->present();
  // Data bytes are 7 bits: transpositions below -7 are sent as 0.
  sendControlChange(std::clamp(t + kTransposeOffset, 0, kMidiDataMax), kTransposeController, kCommandChannel);
  gDisplay->redrawRequest = kRedrawScreen;
}

int touchTranspose(Organ& o, const Button& button, int step) {
  if (!hitTest(button.area)) return 0;
  const int t = o.transposition.load(std::memory_order_relaxed);
  const int next = t + step;
  if (next > o.transpositionMax || next < -o.transpositionMax) return 1;
  o.transposition.store(next, std::memory_order_relaxed);
  announceTransposition(o, next);
  return 1;
}

}  // namespace

int touchTransposeUp(Organ& o) { return touchTranspose(o, o.transposeUpButton, 1); }

int touchTransposeDown(Organ& o) { return touchTranspose(o, o.transposeDownButton, -1); }

void setTransposition(Organ& o, int value) {
  const int t = std::clamp(value, -o.transpositionMax, o.transpositionMax);
  o.transposition.store(t, std::memory_order_relaxed);
  char text[16];
  std::snprintf(text, sizeof text, "T:%d", t);
  o.transposeValueButton.setLabel(text);
  if (gDisplay) gDisplay->redrawRequest = kRedrawScreen;
}
