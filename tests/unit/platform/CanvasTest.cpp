// A window's surface through its sizes: the large ones live in memory the
// canvas maps itself, the small ones in cairo's; each new surface is black,
// draws where asked, and the old one is gone with its memory.
#include <gtest/gtest.h>

#include "platform/Canvas.h"

namespace {

TEST(Canvas, EachNewSurfaceIsBlackAndDraws) {
  platform::Canvas c;
  const platform::Rgb white{255, 255, 255};
  // Two screens side by side, a larger window, a keypad, a screen again.
  const int sizes[][2] = {{2560, 740}, {3840, 1080}, {300, 200}, {1, 1}, {2560, 740}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(std::to_string(s[0]) + "x" + std::to_string(s[1]));
    c.resize(s[0], s[1]);
    ASSERT_TRUE(c.valid());
    EXPECT_EQ(c.width(), s[0]);
    EXPECT_EQ(c.height(), s[1]);
    const int x = s[0] - 1, y = s[1] - 1;
    EXPECT_EQ(c.pixel(x, y), 0u);
    c.fillRect(0, 0, s[0], s[1], white);
    EXPECT_EQ(c.pixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(c.pixel(x, y), 0xFFFFFFu);
  }
}

}  // namespace
