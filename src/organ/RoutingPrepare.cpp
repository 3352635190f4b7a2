// Resolves the routing of a freshly loaded organ: every move of every stop
// and coupler becomes a shift and a range mask, every mixture a list of pipes
// per key. Entries the pass could not apply (a coupler written without its
// letter C, a stop move with one, a keyboard or rank that does not exist, a
// mixture pipe off its rank) are left out here and listed in one message box
// for the whole load, so that the console never stops on them while playing.
#include <algorithm>
#include <cstdio>
#include <string>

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

// One move of a coupler (destination a keyboard) or of a stop (destination a
// rank) into the plan; false with a report line when it cannot be applied.
bool addMove(RoutingPlan& plan, const Move& mv, bool coupler, const std::string& where, RoutingReport& report) {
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
  PreparedMove pm;
  // A range that misses the keyboard altogether presses nothing: nothing to keep.
  if (!resolveMove(mv.firstDestination, mv.firstSource, mv.count, pm)) return true;
  pm.source = static_cast<uint8_t>(mv.source);
  pm.destination = mv.destination;
  plan.moves.push_back(pm);
  return true;
}

void prepareStops(Organ& o, RoutingReport& report) {
  RoutingPlan& plan = o.routing;
  const int blocks = o.stopBlocks ? o.blockCount : 0;
  // The coupler block is the last one; every block before it is a stop block.
  for (int b = 0; b < blocks; ++b) {
    const StopBlock& block = o.stopBlocks[b];
    const bool coupler = b == blocks - 1;
    for (int s = 0; s < block.stopCount; ++s) {
      const Stop& stop = block.stops[s];
      StopRoute route;
      route.stateByte = &stop.stateByte;
      route.first = static_cast<int32_t>(plan.moves.size());
      const int count = block.moves && block.moves[s] && block.moveCounts ? block.moveCounts[s] : 0;
      for (int m = 0; m < count; ++m) {
        if (!addMove(plan, block.moves[s][m], coupler, stopLabel(b, block, stop, m), report)) ++plan.skippedMoves;
      }
      route.count = static_cast<int32_t>(plan.moves.size()) - route.first;
      if (route.count > 0) (coupler ? plan.couplers : plan.stops).push_back(route);
    }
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
      if (key >= kKeysPerMask || rank < 0 || rank >= plan.ranks || bit < 0 || bit >= kKeysPerMask) {
        ++skipped;
        continue;
      }
      out.push_back(KeyPipe{key, rank, uint64_t{1} << bit});
    }
  }
  // Grouped by key, then rank: one AND per rank a key reaches.
  std::sort(out.begin(), out.end(), [](const KeyPipe& a, const KeyPipe& b) {
    return a.key != b.key ? a.key < b.key : a.rank < b.rank;
  });
  std::vector<KeyPipe> merged;
  for (const KeyPipe& p : out) {
    if (!merged.empty() && merged.back().key == p.key && merged.back().rank == p.rank) merged.back().pipe |= p.pipe;
    else merged.push_back(p);
  }
  return merged;
}

void attachMixture(RoutingPlan& plan, const Stop& stop, int keyboard, const std::vector<KeyPipe>& triples) {
  if (triples.empty()) return;
  MixtureRoute route;
  route.stateByte = &stop.stateByte;
  route.keyboard = keyboard;
  size_t next = 0;
  for (int k = 0; k <= kKeysPerMask; ++k) {
    route.keyStart[k] = static_cast<int32_t>(plan.mixturePipes.size());
    if (k == kKeysPerMask) break;
    for (; next < triples.size() && triples[next].key == k; ++next) {
      plan.mixturePipes.push_back(MixturePipes{triples[next].rank, triples[next].pipe});
      route.keys |= uint64_t{1} << k;
    }
  }
  plan.mixtures.push_back(route);
}

void prepareMixtures(Organ& o, RoutingReport& report) {
  RoutingPlan& plan = o.routing;
  const int records = o.mixtures ? std::max(o.mixtureCount, 0) : 0;
  std::vector<std::vector<KeyPipe>> triples(records);
  for (int m = 0; m < records; ++m) {
    int skipped = 0;
    triples[m] = mixtureTriples(plan, o.mixtures[m], skipped);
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
        if (o.mixtures[m].stopNumber == block.stops[s].stopNumber) attachMixture(plan, block.stops[s], b, triples[m]);
      }
    }
  }
}

}  // namespace

void prepareRouting(Organ& o) {
  RoutingPlan& plan = o.routing;
  plan = RoutingPlan{};
  plan.keyboards = std::clamp<int>(o.keyboardCount, 0, kKeyboardSlots);
  plan.ranks = o.m_som ? std::max(o.rankCount, 0) : 0;
  RoutingReport report;
  prepareStops(o, report);
  prepareMixtures(o, report);
  plan.prepared = true;
  if (report.count == 0) return;
  std::string text = "***ERREUR FICHIER TIRASSES" + report.lines;
  if (report.count > kReportLines) {
    char more[64];
    std::snprintf(more, sizeof more, "\n... et %d autres", report.count - kReportLines);
    text += more;
  }
  showMessageBox(text, "O_MOVES.H");
}
