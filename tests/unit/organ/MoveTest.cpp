// The key-range move that every routing step is made of.
#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "RoutingFixture.h"
#include "organ/Routing.h"

namespace {

// Positions firstDest and firstSrc count from 1, but played and sounding hold bit numbers from 0.
// List sounding in ascending order, since downKeys returns it that way.
struct MoveCase {
  const char* what;
  int firstDest, firstSrc, count;
  std::vector<int> played;
  std::vector<int> sounding;
};

TEST(Move, RangesShiftsAndCuts) {
  // With firstDest -5 and firstSrc 1, source bit 5 lands on -1 and is dropped, while bit 6 lands
  // on 0 and bit 63 on 57.
  const MoveCase cases[] = {
      {"key for key over 56 keys", 1, 1, 56, {0, 55, 56, 63}, {0, 55}},
      {"an octave up: the top falls off", 13, 1, 61, {0, 51, 52, 60, 61, 63}, {12, 63}},
      {"an octave down: no key above 51", 1, 13, 64, {12, 63, 0, 11}, {0, 51}},
      {"source keys 1 to 49 on rank keys 13 to 61", 13, 1, 49, {0, 48, 49}, {12, 60}},
      {"destination before key 1", -5, 1, 64, {5, 6, 63}, {0, 57}},
      {"empty count", 1, 1, 0, {0, 1, 2}, {}},
      {"negative count", 1, 1, -5, {0, 1, 2}, {}},
      {"range entirely past the top", 70, 1, 10, {0, 1, 2}, {}},
      {"source entirely past the top", 1, 65, 10, {0, 63}, {}},
      {"absurd values", INT_MAX, INT_MIN + 1, INT_MAX, {0, 63}, {}},
      {"absurd count", 1, 1, INT_MAX, {0, 63}, {0, 63}},
  };
  for (const MoveCase& c : cases) {
    // A move only adds keys to dst, so a mask kept from the previous case would leak into this
    // one.
    uint64_t dst = kAllReleased;
    uint64_t src = kAllReleased;
    for (int k : c.played) src &= ~(uint64_t{1} << k);
    O_Move_N1_N2(dst, src, c.firstDest, c.firstSrc, c.count);
    EXPECT_EQ(downKeys(dst), c.sounding) << c.what;
  }
}

TEST(Move, NeverReleasesWhatIsAlreadyDown) {
  uint64_t dst = keysDown({3, 40});
  O_Move_N1_N2(dst, kAllReleased, 1, 1, 64);  // nothing played over the whole range
  EXPECT_EQ(downKeys(dst), (std::vector<int>{3, 40}));
  // Source bit 0 is position 1, moved to position 5, which is bit 4; bits 3 and 40 stay down.
  O_Move_N1_N2(dst, keysDown({0}), 5, 1, 1);
  EXPECT_EQ(downKeys(dst), (std::vector<int>{3, 4, 40}));
}

// The single AND per move agrees with the key-by-key rule over a sweep of
// ranges (including ones that start before key 1 or run past key 64).
TEST(Move, AgreesWithKeyByKeyRule) {
  std::mt19937_64 rng(7);
  // Offsets reach past 64 both ways, where shifting a 64-bit value by the plain difference would
  // be undefined.
  for (int a = -70; a <= 70; a += 3) {
    for (int b = -70; b <= 70; b += 5) {
      for (int c : {0, 1, 7, 32, 56, 64, 130}) {
        const uint64_t src = rng();
        const uint64_t start = rng() | rng();  // mostly released
        uint64_t expected = start;
        for (int j = 0; j < c; ++j) {
          // Bounds are tested per key, so a range starting at -70 skips keys until it enters 0 to
          // 63.
          const int d = a - 1 + j, s = b - 1 + j;
          if (d >= 0 && d < 64 && s >= 0 && s < 64 && !(src >> s & 1)) expected &= ~(uint64_t{1} << d);
        }
        uint64_t dst = start;
        O_Move_N1_N2(dst, src, a, b, c);
        ASSERT_EQ(dst, expected) << "a=" << a << " b=" << b << " c=" << c;
      }
    }
  }
}

}  // namespace
