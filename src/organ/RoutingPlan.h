// The organ's routing resolved once at load into the form the routing pass
// runs. The pass then reads these tables and the drawn flags only; it never
// looks a stop number up, never checks an index and never allocates.
//
// Most moves of a keyboard's stops are the same few ranges (the whole
// compass, the compass from its second octave, a short octave): a distinct
// range seen through one keyboard's mask is a "term", worked out once per
// pass, and every stop move is then one AND of a term into its rank. A
// mixture row that sounds a run of keys in one rank at a fixed pipe offset
// is one such term too; its odd pipes stay in per-key lists.
#pragma once
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <vector>

#include "midi/MidiProtocol.h"

struct Stop;

// A key-range move ready to apply: dst &= ~range | rotl(src, rotate), where
// rotate is the distance from source keys to destination keys, modulo 64.
// The range holds exactly the destination keys whose source key exists, so
// the bits the rotation carries round the end never reach the destination:
// one rotation does the work of a shift down and a shift up.
struct PreparedMove {
  uint64_t range = 0;
  uint8_t rotate = 0;
  uint8_t source = 0;       // keyboard slot
  int32_t destination = 0;  // keyboard slot (coupler) or output rank (stop)
};

constexpr int kStopsPerDrawnWord = 8;  // drawn flags the pass reads and compares at once

// The destination keys a move (1-based first destination key, first source
// key, count) can press: destination key d takes source key d - shift, and
// both must lie on the 64-key keyboard. Computed in 64 bits so that absurd
// file values cannot overflow. False when the range misses the keyboard.
inline bool resolveMove(int firstDestination, int firstSource, int count, PreparedMove& out) {
  const int64_t shift = int64_t{firstDestination} - firstSource;
  const int64_t lo = std::max<int64_t>({int64_t{firstDestination} - 1, 0, shift});
  const int64_t hi =
      std::min<int64_t>({int64_t{firstDestination} - 2 + count, kKeysPerKeyboard - 1, kKeysPerKeyboard - 1 + shift});
  if (count <= 0 || lo > hi) return false;
  const uint64_t all = ~uint64_t{0};
  out.range = (all >> (kKeysPerKeyboard - 1 - hi)) & (all << lo);
  out.rotate = static_cast<uint8_t>(shift & (kKeysPerKeyboard - 1));
  return true;
}

// What a move leaves of a destination: all ones outside its range, the
// moved source inside it.
inline uint64_t moveTerm(uint64_t src, const PreparedMove& m) { return ~m.range | std::rotl(src, m.rotate); }

inline void applyMove(uint64_t& dst, uint64_t src, const PreparedMove& m) { dst &= moveTerm(src, m); }

// One AND of a term into an output rank.
struct RankAnd {
  int32_t rank = 0;
  int32_t term = 0;
};

// One stop or coupler: its moves (couplers) or its ANDs (stops), [first,
// first + count). The pass reads whether a coupler sounds here, a stop's
// through its block's StopSpan.
struct StopRoute {
  const Stop* stop = nullptr;
  int32_t first = 0;
  int32_t count = 0;
};

// The stops of one stop block, read eight at a time for their drawn flags:
// the block's flags take the words stopDrawn[firstWord ..], one byte per
// stop (fullWords words of eight, then tail stops in one more word).
struct StopSpan {
  const Stop* stops = nullptr;
  int32_t firstWord = 0;
  int32_t fullWords = 0;
  int32_t tail = 0;
};

// How many stop terms and mixture runs one rank takes (even counts).
struct RankCounts {
  int32_t terms = 0;
  int32_t moves = 0;
};

// A mixture run combined straight into its rank: keep is ~range, so the
// rank is ANDed with keep | rotl(clav64[source], rotate).
struct RankMove {
  uint64_t keep = 0;
  uint8_t source = 0;
  uint8_t rotate = 0;
};

// Pipes one key of a mixture presses in one output rank.
struct MixturePipes {
  int32_t rank = 0;
  uint64_t keep = ~uint64_t{0};  // ANDed into the rank's mask: the pipes' bits clear
};

// One mixture record attached to one stop of block `keyboard`: its runs as
// ANDs [first, first + count), and the pipes of key k outside any run as
// pipes[keyStart[k] .. keyStart[k + 1]).
struct MixtureRoute {
  const Stop* stop = nullptr;
  int32_t keyboard = 0;
  int32_t first = 0;
  int32_t count = 0;
  uint64_t keys = 0;  // keys with a pipe outside the runs, as a set (1 = used)
  int32_t keyStart[kKeysPerKeyboard + 1] = {};
};

struct RoutingPlan {
  bool prepared = false;
  int32_t keyboards = 0;  // keyboard masks in use (keyboardCount, at most 8)
  int32_t ranks = 0;      // rank masks in use (rankCount, 0 without m_som)
  std::vector<PreparedMove> couplerMoves;
  std::vector<StopRoute> couplers;  // coupler block, in order, into couplerMoves
  // Terms over the coupled keys (stops), then over the transposed keys
  // (mixtures); termValues holds this pass's value of each stop term (the
  // mixtures' are worked out in their ranks, see rankMoves), and one more,
  // all ones, that pads a rank's terms to an even count.
  std::vector<PreparedMove> coupledTerms;
  std::vector<PreparedMove> transposedTerms;
  std::vector<uint64_t> termValues;
  std::vector<RankAnd> ands;
  // Every stop of the stop blocks, block by block, into ands; each block's
  // run padded to a multiple of eight with empty routes (see StopSpan), so
  // that stop g's drawn flag is byte g of stopDrawn.
  std::vector<StopRoute> stops;
  std::vector<StopSpan> stopSpans;
  std::vector<MixtureRoute> mixtures;
  std::vector<MixturePipes> mixturePipes;
  // The drawn flags as last seen: stops eight to a word, then mixtures; 2
  // before the first pass, so that it finds them changed.
  std::vector<uint64_t> stopDrawn;
  std::vector<uint8_t> mixtureDrawn;
  // The ANDs of the drawn stops and mixtures regrouped by rank, rank after
  // rank: rankCounts[r] stop terms from rankTerms, then as many mixture runs
  // from rankMoves. A mixture run feeds one rank: it is worked out there,
  // not stored as a term and read back. Stops change far less often than
  // keys: the lists are rebuilt only on a pass that finds a drawn flag
  // changed. Sized at preparation, so that a rebuild allocates nothing
  // either.
  std::vector<RankCounts> rankCounts;
  std::vector<int32_t> rankTerms;
  std::vector<RankMove> rankMoves;
  // The rebuild's own tables: the ANDs sorted by rank, and the rank each
  // term was last taken into.
  std::vector<int32_t> regroupStart;
  std::vector<int32_t> regroupFill;
  std::vector<int32_t> regroupTerms;
  std::vector<int32_t> termLastRank;
  // What was left out at load, for the one report of that load.
  int32_t skippedMoves = 0;
  int32_t skippedMixturePipes = 0;
};
