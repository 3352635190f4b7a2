// The routing pass on small organs: transposition, couplers, stops, mixtures,
// and the wrong entries left out at load.
#include <gtest/gtest.h>

#include "RoutingFixture.h"
#include "organ/Routing.h"

namespace {

using Keys = std::vector<int>;

// Three keyboards, eight ranks. Block 0 (keyboard 0): stop 10 sounds rank 3
// from keyboard 0 over 56 keys. Block 1 (keyboard 1): stop 11 sounds rank 4
// from keyboard 1. Block 2 (keyboard 2): stop 12 sounds rank 5 from keyboard 2.
// Coupler block: 40 couples keyboard 1 to 0, 41 keyboard 2 to 1.
TestOrgan threeKeyboards() {
  return TestOrgan(3, 8,
                   {{{10, {stopMove(3, 0, 1, 1, 56)}}},
                    {{11, {stopMove(4, 1, 1, 1, 64)}}},
                    {{12, {stopMove(5, 2, 1, 1, 64)}}},
                    {{40, {couplerMove(0, 1, 1, 1, 64)}}, {41, {couplerMove(1, 2, 1, 1, 64)}}}});
}

TEST(Routing, NothingSoundsWithoutADrawnStop) {
  TestOrgan t = threeKeyboards();
  prepareRouting(t.organ);
  for (int k = 0; k < 3; ++k) t.play(k, 0);  // every key down
  routeKeys(t.organ);
  for (int r = 0; r < 8; ++r) EXPECT_EQ(t.rank(r), kAllReleased) << "rank " << r;
}

TEST(Routing, DrawnStopSoundsItsRangeAndReleasesWithTheKey) {
  TestOrgan t = threeKeyboards();
  prepareRouting(t.organ);
  t.draw(0, 0);
  t.play(0, keysDown({0, 30, 56, 63}));
  routeKeys(t.organ);
  EXPECT_EQ(downKeys(t.rank(3)), (Keys{0, 30}));
  // Nothing carries over from one pass to the next.
  t.play(0, keysDown({30}));
  routeKeys(t.organ);
  EXPECT_EQ(downKeys(t.rank(3)), (Keys{30}));
  t.draw(0, 0, false);
  routeKeys(t.organ);
  EXPECT_EQ(t.rank(3), kAllReleased);
}

TEST(Routing, TranspositionBothWays) {
  struct Case {
    int transposition;
    Keys played, heard;
  };
  const Case cases[] = {
      {2, {10, 61, 62, 63}, {12, 63}},
      {-2, {0, 1, 10}, {8}},
      {0, {0, 63}, {0, 63}},
      {20, {0, 43, 44}, {20, 63}},
      {-20, {19, 20, 63}, {0, 43}},
  };
  for (const Case& c : cases) {
    TestOrgan t = threeKeyboards();
    prepareRouting(t.organ);
    t.draw(1, 0);
    t.organ.transposition = c.transposition;
    t.play(1, keysDown(c.played));
    routeKeys(t.organ);
    EXPECT_EQ(downKeys(t.organ.clav64[1]), c.heard) << "transposition " << c.transposition;
    EXPECT_EQ(downKeys(t.rank(4)), c.heard) << "transposition " << c.transposition;
  }
}

TEST(Routing, CouplersDoNotChainAndStopsHearCoupledKeys) {
  TestOrgan t = threeKeyboards();
  prepareRouting(t.organ);
  t.draw(0, 0);
  t.draw(1, 0);
  t.draw(3, 0);  // keyboard 1 -> 0
  t.draw(3, 1);  // keyboard 2 -> 1
  t.play(2, keysDown({7}));
  routeKeys(t.organ);
  EXPECT_EQ(downKeys(t.rank(4)), (Keys{7})) << "stop on keyboard 1 hears keyboard 2";
  EXPECT_EQ(t.rank(3), kAllReleased) << "keyboard 2 must not reach keyboard 0 through keyboard 1";
  t.play(2, kAllReleased);
  t.play(1, keysDown({9}));
  routeKeys(t.organ);
  EXPECT_EQ(downKeys(t.rank(3)), (Keys{9}));
  EXPECT_EQ(downKeys(t.rank(4)), (Keys{9}));
}

// A mixture of two rows on stop 11: key 0 sounds rank 6 pipe 12 and rank 7
// pipe 19; key 1 sounds rank 6 pipe 13 and rank 7 pipe 20.
void addMixture(TestOrgan& t, int index, int stopNumber) {
  MixtureRecord& m = t.organ.mixtures[index];
  m.stopNumber = stopNumber;
  m.rowCount = 2;
  m.noteCount = 2;
  m.keyPositions[0] = 0;
  m.keyPositions[1] = 1;
  m.rankIndexes[0][0] = m.rankIndexes[0][1] = 6;
  m.rankIndexes[1][0] = m.rankIndexes[1][1] = 7;
  m.pipeBits[0][0] = 12;
  m.pipeBits[0][1] = 13;
  m.pipeBits[1][0] = 19;
  m.pipeBits[1][1] = 20;
}

TEST(Routing, MixtureHearsItsOwnKeyboardTransposedNotCoupled) {
  TestOrgan t = threeKeyboards();
  t.setMixtures(1);
  addMixture(t, 0, 11);
  prepareRouting(t.organ);
  t.draw(1, 0);
  t.draw(3, 1);  // keyboard 2 coupled to keyboard 1
  t.play(2, keysDown({0, 1}));
  routeKeys(t.organ);
  EXPECT_EQ(t.rank(6), kAllReleased);
  EXPECT_EQ(t.rank(7), kAllReleased);
  EXPECT_EQ(downKeys(t.rank(4)), (Keys{0, 1})) << "the stop's own moves do hear the coupler";

  t.play(2, kAllReleased);
  t.play(1, keysDown({0}));
  t.organ.transposition = 1;  // key 0 played is key 1 heard
  routeKeys(t.organ);
  EXPECT_EQ(downKeys(t.rank(6)), (Keys{13}));
  EXPECT_EQ(downKeys(t.rank(7)), (Keys{20}));
}

// The drawn flags of blocks longer and shorter than the eight stops the pass
// reads at once: block 0 has 9 stops (stop s sounds rank s), block 1 has 3
// (ranks 9 to 11, its middle stop without a move). Only bit 0 of a state
// byte draws a stop; bits 1 to 6 light its extension boxes.
TEST(Routing, EveryStopOfABlockGatesItsOwnMovesWhateverItsExtensionBoxes) {
  std::vector<StopSpec> first, second;
  for (int s = 0; s < 9; ++s) first.push_back({10 + s, {stopMove(s, 0, 1, 1, 64)}});
  second = {{20, {stopMove(9, 1, 1, 1, 64)}}, {21, {}}, {22, {stopMove(11, 1, 1, 1, 64)}}};
  TestOrgan t(2, 12, {first, second, {}});
  prepareRouting(t.organ);
  t.play(0, 0);
  t.play(1, 0);
  const uint8_t states[] = {0, 1, 2, 3, 0x7E, 0x7F};
  const int ranksOf[2][9] = {{0, 1, 2, 3, 4, 5, 6, 7, 8}, {9, -1, 11}};
  // Successive passes, each with a few stops changed or only their boxes.
  for (int pass = 0; pass < 40; ++pass) {
    for (int b = 0; b < 2; ++b)
      for (int s = 0; s < t.organ.stopBlocks[b].stopCount; ++s)
        t.stop(b, s).stateByte = states[(pass * (s + 1) + 5 * b + pass / 6) % 6];
    routeKeys(t.organ);
    for (int b = 0; b < 2; ++b)
      for (int s = 0; s < t.organ.stopBlocks[b].stopCount; ++s) {
        if (ranksOf[b][s] < 0) continue;
        const bool drawn = t.stop(b, s).stateByte & 1;
        EXPECT_EQ(t.rank(ranksOf[b][s]), drawn ? 0 : kAllReleased)
            << "pass " << pass << " block " << b << " stop " << s;
      }
    EXPECT_EQ(t.rank(10), kAllReleased);
  }
}

TEST(Routing, SameStopNumberInTwoBlocksUsesEachBlocksKeyboard) {
  TestOrgan t(3, 8, {{{11, {}}}, {{11, {}}}, {{30, {}}}, {}});
  t.setMixtures(1);
  addMixture(t, 0, 11);
  prepareRouting(t.organ);
  t.draw(0, 0);
  t.play(1, keysDown({0}));  // block 1's stop is off: keyboard 1 sounds nothing
  routeKeys(t.organ);
  EXPECT_EQ(t.rank(6), kAllReleased);
  t.draw(1, 0);
  t.play(0, keysDown({1}));
  routeKeys(t.organ);
  EXPECT_EQ(downKeys(t.rank(6)), (Keys{12, 13}));
  EXPECT_EQ(downKeys(t.rank(7)), (Keys{19, 20}));
}

TEST(Routing, MixtureBlockBeyondTheKeyboardsAndPipesOutOfRange) {
  // Two keyboards: block 2 has no keyboard and applies no mixture.
  TestOrgan t(2, 8, {{}, {}, {{11, {}}}, {}});
  t.setMixtures(1);
  addMixture(t, 0, 11);
  MixtureRecord& m = t.organ.mixtures[0];
  m.rankIndexes[1][1] = 8;   // no such rank
  m.pipeBits[0][1] = 64;     // no such pipe
  m.noteCount = 500;         // beyond the table: only 64 notes exist
  testing::internal::CaptureStderr();
  prepareRouting(t.organ);
  const std::string report = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(t.organ.routing.mixtures.empty());
  EXPECT_EQ(t.organ.routing.skippedMixturePipes, 2);
  EXPECT_NE(report.find("2 tuyaux"), std::string::npos) << report;
}

TEST(Routing, WrongEntriesAreLeftOutAndReportedOnceAtLoad) {
  TestOrgan t(2, 4,
              {{{10, {stopMove(1, 0, 1, 1, 64), Move{2, 'R', 0, 0, 1, 1, 64}, stopMove(9, 0, 1, 1, 64),
                      stopMove(2, 5, 1, 1, 64), stopMove(2, -1, 1, 1, 64)}}},
               {{40, {Move{0, 0, 1, 0, 1, 1, 64}}}, {41, {couplerMove(8, 1, 1, 1, 64)}}}});
  testing::internal::CaptureStderr();
  prepareRouting(t.organ);
  const std::string report = testing::internal::GetCapturedStderr();
  EXPECT_EQ(t.organ.routing.skippedMoves, 6);
  EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 7) << report;  // one box: heading + 6 lines
  EXPECT_NE(report.find("O_MOVES.H"), std::string::npos);
  EXPECT_NE(report.find("***ERREUR FICHIER TIRASSES"), std::string::npos);

  t.draw(0, 0);
  t.draw(1, 0);
  t.draw(1, 1);
  t.play(1, keysDown({5}));
  t.play(0, keysDown({3}));
  testing::internal::CaptureStderr();
  for (int pass = 0; pass < 3; ++pass) routeKeys(t.organ);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "passes report nothing";
  // The coupler without its letter has no effect; the good stop move still routes.
  EXPECT_EQ(downKeys(t.rank(1)), (Keys{3}));
  EXPECT_EQ(t.rank(2), kAllReleased);
}

TEST(Routing, ResetInputKeysCoversTheKeyboardsInUse) {
  TestOrgan t = threeKeyboards();
  t.play(4, keysDown({1}));
  resetInputKeys(t.organ, true);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(t.organ.heldKeys[kKeysConsole][k].load(), 0u);
  EXPECT_EQ(downKeys(t.organ.heldKeys[kKeysConsole][4].load()), (Keys{1}));
  resetInputKeys(t.organ, false);
  EXPECT_EQ(t.organ.heldKeys[kKeysConsole][0].load(), kAllReleased);
}

TEST(Routing, OrganWithoutRanksOrBlocksIsHarmless) {
  Organ o;
  o.keyboardCount = 12;  // beyond the 8 key slots
  o.heldKeys[kKeysConsole][7] = 0;
  prepareRouting(o);
  routeKeys(o);
  EXPECT_EQ(o.clav64[7], 0u);
  EXPECT_EQ(o.routing.keyboards, kKeyboardSlots);
}

}  // namespace
