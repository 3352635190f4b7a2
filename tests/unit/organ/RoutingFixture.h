// Small organs built in memory for the routing tests: keyboards, ranks, stop
// blocks (the last one the coupler block) with their moves, and mixtures.
#pragma once
#include <initializer_list>
#include <vector>

#include "organ/Organ.h"

// Key masks from the keys that are down (active-low: a 0 bit is a key down).
inline uint64_t keysDown(const std::vector<int>& keys) {
  uint64_t m = kAllReleased;
  for (int k : keys) m &= ~(uint64_t{1} << k);
  return m;
}

// The keys (or pipes) that are down in a mask, in order.
inline std::vector<int> downKeys(uint64_t mask) {
  std::vector<int> out;
  for (int k = 0; k < 64; ++k)
    if (!(mask >> k & 1)) out.push_back(k);
  return out;
}

struct StopSpec {
  int stopNumber;
  std::vector<Move> moves;
};

// A stop move: rank <- keyboard, 1-based key positions as in the organ file.
inline Move stopMove(int rank, int keyboard, int firstDest, int firstSrc, int count) {
  return Move{rank, 0, keyboard, 0, firstDest, firstSrc, count};
}
// A coupler move written with its letters: C<dest> C<src> ...
inline Move couplerMove(int dest, int src, int firstDest, int firstSrc, int count) {
  return Move{dest, 'C', src, 'C', firstDest, firstSrc, count};
}

struct TestOrgan {
  Organ organ;

  TestOrgan(int keyboards, int ranks, std::initializer_list<std::vector<StopSpec>> blocks) {
    organ.keyboardCount = keyboards;
    organ.rankCount = ranks;
    organ.m_som.reset(new RankMask[ranks > 0 ? ranks : 1]);
    organ.stopBlocks.reset(new StopBlock[blocks.size()]);
    organ.blockCount = static_cast<uint8_t>(blocks.size());
    int b = 0;
    for (const auto& stops : blocks) {
      StopBlock& block = organ.stopBlocks[b++];
      block.createStops(static_cast<int>(stops.size()));
      for (size_t s = 0; s < stops.size(); ++s) {
        block.stops[s].stopNumber = stops[s].stopNumber;
        const auto& mv = stops[s].moves;
        block.moveCounts[s] = static_cast<int32_t>(mv.size());
        block.moves[s].reset(new Move[mv.size() ? mv.size() : 1]);
        for (size_t m = 0; m < mv.size(); ++m) block.moves[s][m] = mv[m];
      }
    }
  }

  void setMixtures(int count) {
    organ.mixtures.reset(new MixtureRecord[count]);
    organ.mixtureCount = count;
  }
  Stop& stop(int block, int index) { return organ.stopBlocks[block].stops[index]; }
  void draw(int block, int index, bool on = true) { stop(block, index).stateByte = on ? 1 : 0; }
  void play(int keyboard, uint64_t keys) { organ.heldKeys[kKeysConsole][keyboard] = keys; }
  uint64_t rank(int r) const { return organ.m_som[r].mask; }
};
