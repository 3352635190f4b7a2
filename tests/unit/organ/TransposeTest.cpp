// The "Tr+" and "Tr-" buttons and the transposition command.
#include <gtest/gtest.h>

#include "organ/Organ.h"
#include "organ/Actions.h"
#include "organ/Controls.h"
#include "support/TestSupport.h"

namespace {

// A press in the main window, as the handlers get it.
Press pressAt(int x, int y) { return Press{kMainWindow, x, y}; }

TEST(Transpose, ButtonsStepWithinTheLimitOnlyWhenHit) {
  HeadlessDisplay h(1, 640, 480);
  Organ o;
  // Where the organ loading places them.
  o.transposeDownButton.area = Rect{400, 420, 460, 480};
  o.transposeValueButton.area = Rect{420, 440, 460, 480};
  o.transposeUpButton.area = Rect{440, 460, 460, 480};

  Display& d = *h.display;
  const Press elsewhere = pressAt(300, 470);
  EXPECT_EQ(touchTransposeUp(o, d, elsewhere), 0);
  EXPECT_EQ(touchTransposeDown(o, d, elsewhere), 0);
  EXPECT_EQ(o.transposition.load(), 0);

  const Press up = pressAt(440, 460);  // the top-left corner belongs to "Tr+"
  EXPECT_EQ(touchTransposeUp(o, d, up), 1);
  EXPECT_EQ(o.transposition.load(), 1);
  EXPECT_EQ(o.transposeValueButton.labelText(), " 1");
  EXPECT_EQ(d.redrawRequest.load(), 1);
  for (int i = 0; i < 30; ++i) touchTransposeUp(o, d, up);
  EXPECT_EQ(o.transposition.load(), 20);

  const Press down = pressAt(410, 470);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(touchTransposeDown(o, d, down), 1);
  EXPECT_EQ(o.transposition.load(), -20);
  EXPECT_EQ(o.transposeValueButton.labelText(), "-20");
}

TEST(Transpose, CommandSetsValueAndLabelWithinTheLimit) {
  Organ o;
  actionSetTransposition(o, -3);
  EXPECT_EQ(o.transposition.load(), -3);
  EXPECT_EQ(o.transposeValueButton.labelText(), "T:-3");
  actionSetTransposition(o, 4);
  EXPECT_EQ(o.transposeValueButton.labelText(), "T:4");
  actionSetTransposition(o, 1000);
  EXPECT_EQ(o.transposition.load(), 20);
}

}  // namespace
