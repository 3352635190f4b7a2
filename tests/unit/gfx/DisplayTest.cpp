// Logical-to-pixel conversions and the drawing rules, probed on the surface.
#include <gtest/gtest.h>

#include "gfx/Display.h"
#include "support/TestSupport.h"

namespace {

constexpr uint32_t rgb(const platform::Rgb& c) { return uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b; }

TEST(Display, Conversions) {
  platform::WindowSystem ws;
  Display d(&ws);
  EXPECT_EQ(d.toPixelX(640), 1280);  // the first pixel of the second screen
  d.screens = 1;
  EXPECT_EQ(d.toPixelX(640), 2560);
  d.screens = 2;
  d.pixelWidth = 1280;
  EXPECT_EQ(d.toLogicalX(639), 639);
  d.pixelWidth = 2560;
  d.pixelHeight = 740;
  EXPECT_EQ(d.toPixelY(480), 740);
  EXPECT_EQ(d.toPixelY(100), 154);
  // Client coordinates are unsigned 16-bit.
  EXPECT_EQ(d.toLogicalX(-1), 65535 * 640 * 2 / 2560);
}

TEST(Display, AbsurdScreenValuesKeepThePreviousOnes) {
  platform::WindowSystem ws;
  Display d(&ws);
  d.setScreens(0);
  d.setPixelWidth(0);
  d.setPixelHeight(-5);
  d.setPixelWidth(1000000);
  EXPECT_EQ(d.screens, 2);
  EXPECT_EQ(d.pixelWidth, 2560);
  EXPECT_EQ(d.pixelHeight, 740);
}

TEST(Display, FillCoversLeftAndTopEdgesOnly) {
  HeadlessDisplay h(1, 640, 480);  // one pixel per logical unit
  Display& d = *h.display;
  d.selectFill(kRed);
  d.fillRect(Rect{10, 20, 30, 40});
  EXPECT_EQ(h.main().pixel(10, 30), rgb(kColourTable[kRed]));
  EXPECT_EQ(h.main().pixel(19, 39), rgb(kColourTable[kRed]));
  EXPECT_EQ(h.main().pixel(20, 30), 0u);
  EXPECT_EQ(h.main().pixel(10, 40), 0u);
  // Right less than left fills nothing.
  d.fillRect(100, 100, 90, 110);
  EXPECT_EQ(h.main().pixel(95, 105), 0u);
  // selectFill reduces modulo 16, selectPen refuses 16 and more.
  d.selectFill(16);
  EXPECT_EQ(d.fillColour, 0);
  d.selectPen(4);
  d.selectPen(16);
  EXPECT_EQ(d.sel[0].pen, 4);
}

TEST(Display, FrameClearAndLines) {
  HeadlessDisplay h(1, 640, 480);
  Display& d = *h.display;
  d.selectFill(kWhite);
  d.frameRect(Rect{10, 20, 10, 20});
  EXPECT_EQ(h.main().pixel(10, 10), rgb(kColourTable[kWhite]));
  EXPECT_EQ(h.main().pixel(19, 19), rgb(kColourTable[kWhite]));
  EXPECT_EQ(h.main().pixel(15, 15), 0u);
  d.selectPen(kGreen);
  d.moveTo(0, 100);
  d.lineTo(50, 100);
  EXPECT_EQ(h.main().pixel(25, 100), rgb(kColourTable[kGreen]));
  // clearWindow blackens the whole window whatever is current, keeping the fill colour.
  d.selectFill(kYellow);
  d.currentWindow = kNameKeyboardWindow;
  d.clearWindow(kMainWindow);
  EXPECT_EQ(h.main().pixel(10, 10), 0u);
  EXPECT_EQ(h.main().pixel(25, 100), 0u);
  EXPECT_EQ(d.fillColour, kYellow);
  // A window without a context draws nothing and does not fail.
  d.fillRect(Rect{0, 10, 0, 10});
}

TEST(Display, PolygonAndEllipseAreFilledAndOutlined) {
  HeadlessDisplay h(1, 640, 480);
  Display& d = *h.display;
  d.selectFill(kBlue);
  d.selectPen(kWhite);
  const int tri[] = {100, 100, 200, 100, 150, 200};
  d.polygon(tri);
  EXPECT_EQ(h.main().pixel(150, 130), rgb(kColourTable[kBlue]));
  EXPECT_EQ(h.main().pixel(150, 100), rgb(kColourTable[kWhite]));
  d.ellipse(400, 300, 50, 30);
  EXPECT_EQ(h.main().pixel(400, 300), rgb(kColourTable[kBlue]));
  EXPECT_EQ(h.main().pixel(400, 360), 0u);
}

TEST(Display, CentredTextSitsOnItsBaseline) {
  HeadlessDisplay h(1, 640, 480);
  Display& d = *h.display;
  d.selectFont(2);
  d.setTextColour(kWhite);
  d.setTextAlign(1);
  d.drawText(320, 200, "MMMM");
  // Ink left and right of x 320, above the baseline and not below it.
  bool left = false, right = false, below = false;
  for (int x = 250; x < 320; ++x) left |= h.main().pixel(x, 190) != 0;
  for (int x = 321; x < 390; ++x) right |= h.main().pixel(x, 190) != 0;
  for (int x = 250; x < 390; ++x) below |= h.main().pixel(x, 203) != 0;
  EXPECT_TRUE(left);
  EXPECT_TRUE(right);
  EXPECT_FALSE(below);
}

}  // namespace

namespace {
// An ellipse drawn after a text must not join the text's end with a line.
TEST(Display, EllipseAfterTextDrawsNoStrayLine) {
  HeadlessDisplay h(1, 640, 480);
  Display& d = *h.display;
  d.setTextColour(kWhite);
  d.selectFont(10);
  d.drawText(10, 400, "x");
  d.selectFill(kBlue);
  d.selectPen(kRed);
  d.ellipse(300, 100, 20, 20);
  int red = 0;
  for (int x = 30; x < 270; ++x)
    for (int y = 120; y < 400; ++y) red += h.main().pixel(x, y) == 0xFF0000u;
  EXPECT_EQ(red, 0);
}
}  // namespace
