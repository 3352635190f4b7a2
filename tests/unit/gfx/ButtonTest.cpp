// Buttons drawn and hit the way the console's screens rely on.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx/Button.h"
#include "gfx/Display.h"
#include "support/TestSupport.h"

namespace {

uint32_t rgb(int colour) {
  const platform::Rgb& c = kColourTable[colour];
  return uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
}

TEST(Button, DefaultIsARaisedBlueSquareAtTheBottomLeft) {
  HeadlessDisplay h(1, 640, 480);
  Button b;
  drawButton(*h.display, b);
  EXPECT_EQ(h.main().pixel(10, 470), rgb(kBlue));       // body
  EXPECT_EQ(h.main().pixel(10, 461), rgb(kLightGrey));  // top bevel
  EXPECT_EQ(h.main().pixel(18, 470), rgb(kLightGrey));  // right bevel
  EXPECT_EQ(h.main().pixel(10, 478), rgb(kDarkSlateGrey));
  EXPECT_EQ(h.main().pixel(1, 470), rgb(kDarkSlateGrey));
  EXPECT_EQ(h.main().pixel(25, 470), 0u);
}

TEST(Button, StatesStylesAndMarker) {
  HeadlessDisplay h(1, 640, 480);
  Button b;
  b.area = Rect{100, 200, 100, 140};
  b.state = 1;
  b.style = kFlat;
  drawButton(*h.display, b);
  EXPECT_EQ(h.main().pixel(101, 101), rgb(kRed));  // flat: no bevel
  b.state = 0;
  b.style = kMarked;
  drawButton(*h.display, b);
  EXPECT_EQ(h.main().pixel(105, 120), rgb(kYellow));
  EXPECT_EQ(h.main().pixel(150, 120), rgb(kBlue));
}

TEST(Button, LongLabelsAreCutToEighteen) {
  HeadlessDisplay h(1, 640, 480);
  Button b;
  b.area = Rect{0, 300, 0, 40};
  b.setLabel(std::string(70, 'x'));
  drawButton(*h.display, b);
  EXPECT_EQ(std::strlen(b.label.get()), 18u);
  b.setLabel(std::string(64, 'y'));
  drawButton(*h.display, b);
  EXPECT_EQ(std::strlen(b.label.get()), 64u);
}

TEST(Button, LabelIsDrawnAtItsBaseline) {
  HeadlessDisplay h(1, 640, 480);
  Button b;
  b.area = Rect{100, 300, 100, 140};
  b.style = kFlat;
  b.align = 0;
  b.font = 10;
  b.setLabel("HHHH");
  drawButton(*h.display, b);
  // Baseline at 140 - 20 + 5 / 2 = 122: white ink just above it, none two units below.
  bool above = false, below = false;
  for (int x = 110; x < 160; ++x) {
    above |= h.main().pixel(x, 120) == rgb(kWhite);
    below |= h.main().pixel(x, 124) == rgb(kWhite);
  }
  EXPECT_TRUE(above);
  EXPECT_FALSE(below);
}

TEST(Button, HitTestIncludesEveryEdge) {
  const Rect r{10, 20, 30, 40};
  const struct {
    int x, y;
    bool hit;
  } cases[] = {{10, 30, true}, {20, 40, true}, {15, 35, true}, {21, 35, false},
               {9, 35, false}, {15, 29, false}, {15, 41, false}};
  for (const auto& c : cases) EXPECT_EQ(hitTest(Press{kMainWindow, c.x, c.y}, r), c.hit) << c.x << "," << c.y;
  // Two controls sharing an edge both take a press on it.
  EXPECT_TRUE(hitTest(Press{kMainWindow, 20, 35}, Rect{20, 30, 30, 40}));
}

// The box goes to the main window whatever window the caller draws in, and
// the caller's window is still the one drawn in afterwards.
TEST(Button, ConfirmBoxFields) {
  HeadlessDisplay h(1, 640, 480);
  Display& d = *h.display;
  d.currentWindow = kNameKeyboardWindow;
  showConfirmBox(d, 100, 100, "Effacer ?", 1);
  EXPECT_EQ(d.currentWindow, kNameKeyboardWindow);
  EXPECT_EQ(h.main().pixel(110, 135), rgb(kRed));  // CANCEL field
  const struct {
    int x, result;
  } cases[] = {{175, -1}, {185, 2}, {220, 2}, {171, -1}, {179, -1}};
  for (const auto& c : cases) EXPECT_EQ(confirmBoxHit(d, Press{kMainWindow, c.x, 135}), c.result) << c.x;
  EXPECT_EQ(confirmBoxHit(d, Press{kMainWindow, 100, 135}), 1);
  EXPECT_EQ(h.main().pixel(110, 135), 0u);  // CANCEL erases the box
  EXPECT_EQ(d.currentWindow, kNameKeyboardWindow);
}

// A text wider than the standard 150 units widens the box: every white pixel
// of the text lies inside it. Erasing leaves nothing of the box, and a
// narrower box drawn over a wider one leaves nothing of the first.
TEST(Button, ConfirmBoxHoldsItsWholeTextAndGoesWhole) {
  HeadlessDisplay h(1, 640, 480);
  platform::Canvas& c = h.main();
  auto lit = [&](int x0, int x1) {
    int n = 0;
    for (int y = 180; y < 222; ++y)
      for (int x = x0; x < x1; ++x) n += c.pixel(x, y) != 0;
    return n;
  };
  showConfirmBox(*h.display, 200, 180, "Attente commande de registre", 1);
  int right = 0;
  for (int y = 181; y < 219; ++y)
    for (int x = 0; x < 640; ++x)
      if (c.pixel(x, y) == rgb(kWhite) && x > right) right = x;
  EXPECT_GT(right, 350) << "the text no longer needs a wider box";
  // Past the text, the box still goes on: blue, then its red frame.
  EXPECT_EQ(c.pixel(right + 2, 190), rgb(kBlue));
  showConfirmBox(*h.display, 200, 180, "OK ?", 1);
  EXPECT_EQ(lit(352, 640), 0);
  eraseConfirmBox(*h.display);
  EXPECT_EQ(lit(0, 640), 0);
}


// Every pixel that is not the background lies inside the rectangle.
bool onlyInside(const platform::Canvas& c, const Display& d, const Rect& r, uint32_t background) {
  const int l = d.toPixelX(r.left), rt = d.toPixelX(r.right), t = d.toPixelY(r.top), b = d.toPixelY(r.bottom);
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x)
      if ((x < l || x > rt || y < t || y > b) && c.pixel(x, y) != background) return false;
  return true;
}

int pixelsOf(const platform::Canvas& c, uint32_t colour) {
  int n = 0;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) n += c.pixel(x, y) == colour;
  return n;
}

// Labels that are too long, too tall or both stay inside their button on one
// screen and on two, and still show something; one that fits is unchanged.
TEST(Button, LabelsStayInsideTheirButton) {
  struct Case {
    int screens, font;
    Rect area;
    const char* label;
  } cases[] = {
      {2, 11, {460, 560, 0, 20}, "Clavier Virtuel"},
      {2, 11, {460, 560, 20, 40}, "Mode_noteon inverse"},
      {1, 10, {182, 350, 0, 40}, "ABCDEFGHIJKLMNOPQR"},
      {2, 10, {200, 300, 150, 170}, "FIN ENREGISTREMENT"},
      {2, 0, {550, 640, 0, 20}, "clavier virtuel"},
      {1, 3, {10, 60, 10, 25}, "un texte bien trop long pour sa case"},
  };
  for (const Case& c : cases) {
    HeadlessDisplay h(c.screens, 1280 * c.screens, 740);
    Display& d = *h.display;
    Button b;
    b.area = c.area;
    b.font = c.font;
    b.align = 0;
    b.style = kFlat;
    b.offColour = kBlack;  // the body is background: only the text shows
    b.setLabel(c.label);
    drawButton(*h.display, b);
    EXPECT_TRUE(onlyInside(h.main(), d, c.area, 0)) << c.label;
    EXPECT_GT(pixelsOf(h.main(), rgb(kWhite)), 5) << c.label;
  }
  // A label that fits is drawn where it always was: left plus 10, on the
  // baseline of its font.
  const Rect area{100, 300, 100, 140};
  std::vector<uint32_t> fitted;
  {
    HeadlessDisplay h(1, 640, 480);
    Button b;
    b.area = area;
    b.align = 0;
    b.font = 10;
    b.style = kFlat;
    b.setLabel("OK");
    drawButton(*h.display, b);
    for (int y = 95; y < 145; ++y)
      for (int x = 95; x < 305; ++x) fitted.push_back(h.main().pixel(x, y));
  }
  HeadlessDisplay h(1, 640, 480);
  Display& d = *h.display;
  d.selectFill(kBlue);
  d.fillRect(area);
  d.setTextColour(kWhite);
  d.selectFont(10);
  d.setTextAlign(0);
  d.drawText(110, 140 - 20 + kLabelBaseline[10] / 2, "OK");
  size_t i = 0;
  for (int y = 95; y < 145; ++y)
    for (int x = 95; x < 305; ++x) ASSERT_EQ(fitted[i++], h.main().pixel(x, y)) << x << "," << y;
}

}  // namespace
