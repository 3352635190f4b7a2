// The "Tr+" and "Tr-" buttons and the transposition command.
#include <gtest/gtest.h>

#include "organ/Organ.h"
#include "organ/Actions.h"
#include "organ/Controls.h"
#include "support/TestSupport.h"

namespace {

void pressAt(int x, int y) {
  gDisplay->pointerX = x;
  gDisplay->pointerY = y;
}

TEST(Transpose, ButtonsStepWithinTheLimitOnlyWhenHit) {
  HeadlessDisplay h(1, 640, 480);
  Organ o;
  // Where the organ loading places them.
  o.transposeDownButton.area = Rect{400, 420, 460, 480};
  o.transposeValueButton.area = Rect{420, 440, 460, 480};
  o.transposeUpButton.area = Rect{440, 460, 460, 480};

  pressAt(300, 470);  // elsewhere
  EXPECT_EQ(touchTransposeUp(o, gDisplay->press()), 0);
  EXPECT_EQ(touchTransposeDown(o, gDisplay->press()), 0);
  EXPECT_EQ(o.transposition.load(), 0);

  pressAt(440, 460);  // the top-left corner belongs to "Tr+"
  EXPECT_EQ(touchTransposeUp(o, gDisplay->press()), 1);
  EXPECT_EQ(o.transposition.load(), 1);
  EXPECT_EQ(o.transposeValueButton.labelText(), " 1");
  EXPECT_EQ(gDisplay->redrawRequest.load(), 1);
  for (int i = 0; i < 30; ++i) touchTransposeUp(o, gDisplay->press());
  EXPECT_EQ(o.transposition.load(), 20);

  pressAt(410, 470);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(touchTransposeDown(o, gDisplay->press()), 1);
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
