// Resolves the routing of a freshly loaded organ: every move of every stop
// and coupler becomes a shift and a range mask, the stops' moves ANDs of the
// few distinct ranges of each keyboard, every mixture its runs as range
// moves and its odd pipes as lists per key. Entries the pass could not apply (a coupler written without its
// letter C, a stop move with one, a keyboard or rank that does not exist, a
// mixture pipe off its rank) are left out here and listed in one message box
// for the whole load, so that the console never stops on them while playing.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <utility>

#include "gfx/MessageBox.h"
#include "organ/Organ.h"
#include "organ/Routing.h"
#include "platform/Text.h"

namespace {

constexpr int kReportLines = 16;  // more than this and the box would not fit the screen
constexpr char kCouplerLetter = 'C';

// Collects the lines of the load's report.
struct RoutingReport {
  std::string lines;
  int count = 0;

  void add(const std::string& line) {
    if (count++ < kReportLines) lines += "\n" + line;
  }
};

// "bloc 2 TIRASSES, jeu 40 Tirasse GO, mouvement 1 : " (names when the file gave them).
std::string stopLabel(int blockIndex, const StopBlock& block, const Stop& stop, int moveIndex) {
  char text[200];
  std::snprintf(text, sizeof text, "bloc %d%s%.31s, jeu %d%s%.64s, mouvement %d : ", blockIndex,
                block.blockName[0] ? " " : "", block.blockName, stop.stopNumber, stop.stopName[0] ? " " : "",
                stop.stopName, moveIndex + 1);
  return text;
}

std::string numbered(const char* utf8Format, int value, int limit) {
  char text[160];
  std::snprintf(text, sizeof text, W(utf8Format).c_str(), value, limit);
  return text;
}

// The index of a term (source keyboard, range, shift) in one of the plan's
// term lists, added when it is new.
struct TermTable {
  std::vector<PreparedMove>& terms;
  int32_t base = 0;  // where this list starts among the pass's term values
  std::map<std::tuple<uint8_t, uint64_t, uint8_t>, int32_t> index{};

  int32_t find(PreparedMove m) {
    m.destination = 0;
    auto [at, added] = index.try_emplace(std::tuple{m.source, m.range, m.rotate},
                                         base + static_cast<int32_t>(terms.size()));
    if (added) terms.push_back(m);
    return at->second;
  }
};

// One move of a coupler (destination a keyboard) or of a stop (destination a
// rank) checked and resolved; false with a report line when it cannot be
// applied, true with an empty range when it presses nothing.
bool checkMove(const RoutingPlan& plan, const Move& mv, bool coupler, const std::string& where,
               RoutingReport& report, PreparedMove& pm) {
  pm.range = 0;
  const bool letterOk = coupler ? mv.destinationKind == kCouplerLetter : mv.destinationKind == 0;
  if (!letterOk) {
    report.add(where + (coupler ? W("destination sans la lettre C") : W("destination précédée d'une lettre")));
    return false;
  }
  const int destinations = coupler ? plan.keyboards : plan.ranks;
  if (mv.destination < 0 || mv.destination >= destinations) {
    report.add(where + numbered(coupler ? "clavier de destination %d inexistant (%d claviers)"
                                        : "registre de destination %d inexistant (%d registres)",
                                mv.destination, destinations));
    return false;
  }
  if (mv.source < 0 || mv.source >= plan.keyboards) {
    report.add(where + numbered("clavier source %d inexistant (%d claviers)", mv.source, plan.keyboards));
    return false;
  }
  // A range that misses the keyboard altogether presses nothing: nothing to keep.
  if (!resolveMove(mv.firstDestination, mv.firstSource, mv.count, pm)) return true;
  pm.source = static_cast<uint8_t>(mv.source);
  pm.destination = mv.destination;
  return true;
}

void prepareStops(Organ& o, TermTable& terms, RoutingReport& report) {
  RoutingPlan& plan = o.routing;
  const int blocks = o.stopBlocks ? o.blockCount : 0;
  // The coupler block is the last one; every block before it is a stop block.
  for (int b = 0; b < blocks; ++b) {
    const StopBlock& block = o.stopBlocks[b];
    const bool coupler = b == blocks - 1;
    for (int s = 0; s < block.stopCount; ++s) {
      const Stop& stop = block.stops[s];
      StopRoute route;
      route.stop = &stop;
      route.first = static_cast<int32_t>(coupler ? plan.couplerMoves.size() : plan.ands.size());
      const int count = block.moves && block.moves[s] && block.moveCounts ? block.moveCounts[s] : 0;
      for (int m = 0; m < count; ++m) {
        PreparedMove pm;
        if (!checkMove(plan, block.moves[s][m], coupler, stopLabel(b, block, stop, m), report, pm)) {
          ++plan.skippedMoves;
        } else if (pm.range != 0) {
          if (coupler) plan.couplerMoves.push_back(pm);
          else plan.ands.push_back(RankAnd{pm.destination, terms.find(pm)});
        }
      }
      route.count = static_cast<int32_t>(coupler ? plan.couplerMoves.size() : plan.ands.size()) - route.first;
      // Every stop of a stop block keeps its place, so that the pass reads
      // the block's state bytes in order.
      if (!coupler) plan.stops.push_back(route);
      else if (route.count > 0) plan.couplers.push_back(route);
    }
    if (coupler || block.stopCount <= 0) continue;
    StopSpan span;
    span.stops = block.stops.get();
    span.firstWord = static_cast<int32_t>((plan.stops.size() - block.stopCount) / size_t{kStopsPerDrawnWord});
    span.fullWords = block.stopCount / kStopsPerDrawnWord;
    span.tail = block.stopCount % kStopsPerDrawnWord;
    plan.stopSpans.push_back(span);
    while (plan.stops.size() % size_t{kStopsPerDrawnWord} != 0) plan.stops.push_back(StopRoute{});
  }
}

// The pipes of one mixture record as (key, rank, pipe) triples, in range.
struct KeyPipe {
  int key;
  int rank;
  uint64_t pipe;
};

std::vector<KeyPipe> mixtureTriples(const RoutingPlan& plan, const MixtureRecord& mx, int& skipped) {
  std::vector<KeyPipe> out;
  const int rows = std::clamp<int>(mx.rowCount, 0, kMixtureRows);
  const int notes = std::clamp<int>(mx.noteCount, 0, kMixtureNotes);
  for (int j = 0; j < notes; ++j) {
    const int key = mx.keyPositions[j];
    for (int i = 0; i < rows; ++i) {
      const int rank = mx.rankIndexes[i][j];
      const int bit = mx.pipeBits[i][j];
      if (key >= kKeysPerKeyboard || rank < 0 || rank >= plan.ranks || bit < 0 || bit >= kKeysPerKeyboard) {
        ++skipped;
        continue;
      }
      out.push_back(KeyPipe{key, rank, uint64_t{1} << bit});
    }
  }
  return out;
}

// A mixture resolved once per record: its runs (pipes of one rank at one
// offset from their keys, for two keys or more: a mixture row between two
// breaks) and its odd pipes, grouped by key, then rank.
struct MixtureShape {
  std::vector<PreparedMove> runs;  // destination: the rank; source set when attached
  std::vector<KeyPipe> odd;
};

MixtureShape mixtureShape(const std::vector<KeyPipe>& triples) {
  // Keys of each (rank, pipe - key) pair.
  std::map<std::pair<int, int>, uint64_t> byOffset;
  for (const KeyPipe& p : triples)
    byOffset[{p.rank, __builtin_ctzll(p.pipe) - p.key}] |= uint64_t{1} << p.key;
  MixtureShape shape;
  std::vector<KeyPipe> odd;
  for (const auto& [at, keys] : byOffset) {
    const auto [rank, shift] = at;
    if (__builtin_popcountll(keys) < 2) continue;
    PreparedMove run;
    run.range = shift >= 0 ? keys << shift : keys >> -shift;
    run.rotate = static_cast<uint8_t>(shift & (kKeysPerKeyboard - 1));
    run.destination = rank;
    shape.runs.push_back(run);
  }
  for (const KeyPipe& p : triples) {
    const uint64_t keys = byOffset[{p.rank, __builtin_ctzll(p.pipe) - p.key}];
    if (__builtin_popcountll(keys) < 2) odd.push_back(p);
  }
  std::sort(odd.begin(), odd.end(), [](const KeyPipe& a, const KeyPipe& b) {
    return a.key != b.key ? a.key < b.key : a.rank < b.rank;
  });
  for (const KeyPipe& p : odd) {
    if (!shape.odd.empty() && shape.odd.back().key == p.key && shape.odd.back().rank == p.rank)
      shape.odd.back().pipe |= p.pipe;
    else shape.odd.push_back(p);
  }
  return shape;
}

void attachMixture(RoutingPlan& plan, TermTable& terms, const Stop& stop, int keyboard, const MixtureShape& shape) {
  if (shape.runs.empty() && shape.odd.empty()) return;
  MixtureRoute route;
  route.stop = &stop;
  route.keyboard = keyboard;
  route.first = static_cast<int32_t>(plan.ands.size());
  for (PreparedMove run : shape.runs) {
    run.source = static_cast<uint8_t>(keyboard);
    plan.ands.push_back(RankAnd{run.destination, terms.find(run)});
  }
  route.count = static_cast<int32_t>(plan.ands.size()) - route.first;
  size_t next = 0;
  for (int k = 0; k <= kKeysPerKeyboard; ++k) {
    route.keyStart[k] = static_cast<int32_t>(plan.mixturePipes.size());
    if (k == kKeysPerKeyboard) break;
    for (; next < shape.odd.size() && shape.odd[next].key == k; ++next) {
      plan.mixturePipes.push_back(MixturePipes{shape.odd[next].rank, ~shape.odd[next].pipe});
      route.keys |= uint64_t{1} << k;
    }
  }
  plan.mixtures.push_back(route);
}

void prepareMixtures(Organ& o, TermTable& terms, RoutingReport& report) {
  RoutingPlan& plan = o.routing;
  const int records = o.mixtures ? std::max(o.mixtureCount, 0) : 0;
  std::vector<MixtureShape> shapes(records);
  for (int m = 0; m < records; ++m) {
    int skipped = 0;
    shapes[m] = mixtureShape(mixtureTriples(plan, o.mixtures[m], skipped));
    if (skipped > 0) {
      char text[160];
      std::snprintf(text, sizeof text, W("mélange du jeu %d : %d tuyaux hors des registres ignorés").c_str(),
                    o.mixtures[m].stopNumber, skipped);
      report.add(text);
      plan.skippedMixturePipes += skipped;
    }
  }
  // Block b's mixtures listen to keyboard b: a block beyond the keyboards has none.
  const int blocks = o.stopBlocks ? std::min<int>(o.blockCount, plan.keyboards) : 0;
  for (int b = 0; b < blocks; ++b) {
    const StopBlock& block = o.stopBlocks[b];
    for (int s = 0; s < block.stopCount; ++s) {
      for (int m = 0; m < records; ++m) {
        if (o.mixtures[m].stopNumber == block.stops[s].stopNumber)
          attachMixture(plan, terms, block.stops[s], b, shapes[m]);
      }
    }
  }
}

}  // namespace

namespace {

// Every layer starts empty, one entry per stop of every block.
void sizeStopLayers(Organ& o) {
  StopLayers& layers = o.stopLayers;
  int stops = 0;
  for (int b = 0; o.stopBlocks && b < o.blockCount; ++b) stops += std::max(o.stopBlocks[b].stopCount, 0);
  layers.stops = stops;
  for (StopLayer& l : layers.layer) {
    l.on.reset(new uint8_t[stops > 0 ? stops : 1]());
    l.off.reset(new uint8_t[stops > 0 ? stops : 1]());
  }
  layers.changed = 1;
}

}  // namespace

void prepareRouting(Organ& o) {
  RoutingPlan& plan = o.routing;
  plan = RoutingPlan{};
  plan.keyboards = std::clamp<int>(o.keyboardCount, 0, kKeyboardSlots);
  plan.ranks = o.m_som ? std::max(o.rankCount, 0) : 0;
  RoutingReport report;
  TermTable coupled{plan.coupledTerms};
  prepareStops(o, coupled, report);
  // Every stop term is known: the mixtures' terms come after them.
  TermTable transposed{plan.transposedTerms, static_cast<int32_t>(plan.coupledTerms.size())};
  prepareMixtures(o, transposed, report);
  // One more term value, all ones, for the padding of the ranks' lists.
  plan.termValues.assign(plan.coupledTerms.size() + 1, kAllReleased);
  plan.stopDrawn.assign(plan.stops.size() / size_t{kStopsPerDrawnWord}, 0x0202020202020202ull);
  plan.mixtureDrawn.assign(plan.mixtures.size(), 2);
  const size_t ranks = static_cast<size_t>(plan.ranks);
  plan.rankCounts.assign(ranks, RankCounts{});
  plan.rankTerms.assign(plan.ands.size() + ranks, 0);
  plan.rankMoves.assign(plan.ands.size() + ranks, RankMove{});
  plan.regroupStart.assign(ranks + 1, 0);
  plan.regroupFill.assign(ranks, 0);
  plan.regroupTerms.assign(plan.ands.size(), 0);
  plan.termLastRank.assign(plan.coupledTerms.size() + plan.transposedTerms.size(), -1);
  plan.prepared = true;
  sizeStopLayers(o);
  if (report.count == 0) return;
  std::string text = "***ERREUR FICHIER TIRASSES" + report.lines;
  if (report.count > kReportLines) {
    char more[64];
    std::snprintf(more, sizeof more, "\n... et %d autres", report.count - kReportLines);
    text += more;
  }
  showMessageBox(text, "O_MOVES.H");
}
