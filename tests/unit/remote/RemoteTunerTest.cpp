// The tuner's hold on a small organ: the held pipe reaches its rank's mask
// with no stop drawn, moves by note and octave within the rank, and lets go
// when the phone is silent for ten seconds or a key is played.
#include <gtest/gtest.h>

#include "organ/Routing.h"
#include "remote/RemoteTuner.h"
#include "unit/organ/RoutingFixture.h"

namespace {

TestOrgan twoRanks() { return TestOrgan(2, 2, {{{10, {stopMove(0, 0, 1, 1, 64)}}}, {}}); }

std::vector<int> pipes(TestOrgan& t, int rank) {
  routeKeys(t.organ);
  return downKeys(t.rank(rank));
}

TEST(Tuner, TheHeldPipeSoundsWhateverTheStopsAndMovesWithinTheRank) {
  TestOrgan t = twoRanks();
  prepareRouting(t.organ);
  Tuner tuner;
  tunerHold(t.organ, tuner, 1, 60, 0);
  EXPECT_EQ(pipes(t, 1), std::vector<int>{24});
  EXPECT_EQ(pipes(t, 0), std::vector<int>{});
  tunerStep(t.organ, tuner, 1, 0);
  EXPECT_EQ(pipes(t, 1), std::vector<int>{25});
  tunerStep(t.organ, tuner, 12, 0);
  EXPECT_EQ(pipes(t, 1), std::vector<int>{37});
  tunerStep(t.organ, tuner, 100, 0);  // clamped to the rank's last pipe
  EXPECT_EQ(pipes(t, 1), std::vector<int>{63});
  // A stop drawn and a key played add to the held pipe on their own rank.
  t.draw(0, 0);
  tunerHold(t.organ, tuner, 0, 36, 0);
  t.play(0, keysDown({5}));
  routeKeys(t.organ);
  EXPECT_EQ(downKeys(t.rank(0)), (std::vector<int>{0, 5}));
  tunerRelease(t.organ, tuner);
  t.play(0, kAllReleased);
  EXPECT_EQ(pipes(t, 0), std::vector<int>{});
  // Out of the organ: nothing held.
  tunerHold(t.organ, tuner, 2, 60, 0);
  EXPECT_EQ(tuner.rank, -1);
}

TEST(Tuner, LetsGoAfterTenSilentSecondsOrWhenTheOrganistPlays) {
  TestOrgan t = twoRanks();
  prepareRouting(t.organ);
  Tuner tuner;
  tunerHold(t.organ, tuner, 1, 40, 1000);
  tunerHeartbeat(tuner, 9000);
  tunerTick(t.organ, tuner, 18999);
  EXPECT_EQ(pipes(t, 1), std::vector<int>{4});
  tunerTick(t.organ, tuner, 19000);
  EXPECT_EQ(pipes(t, 1), std::vector<int>{});

  tunerHold(t.organ, tuner, 1, 40, 20000);
  tunerTick(t.organ, tuner, 20001);
  EXPECT_EQ(tuner.rank, 1);
  t.play(1, keysDown({10}));
  tunerTick(t.organ, tuner, 20002);
  EXPECT_EQ(tuner.rank, -1);
  EXPECT_EQ(pipes(t, 1), std::vector<int>{});
}

TEST(Tuner, StepsByItselfAndStopsAtTheTop) {
  TestOrgan t = twoRanks();
  prepareRouting(t.organ);
  Tuner tuner;
  tunerAuto(tuner, 2, 0);
  tunerHold(t.organ, tuner, 0, 98, 0);
  tunerTick(t.organ, tuner, 1999);
  EXPECT_EQ(tuner.note, 98);
  tunerTick(t.organ, tuner, 2000);
  EXPECT_EQ(tuner.note, 99);
  tunerTick(t.organ, tuner, 4000);
  EXPECT_EQ(tuner.note, 99);
  EXPECT_EQ(tuner.autoSeconds, 0);
}

}  // namespace
