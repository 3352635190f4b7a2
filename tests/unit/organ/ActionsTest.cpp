// The organ actions on a small organ: each one's change of the model, its
// MIDI announcement and the redraw it marks, without any press; then the
// marks drawn by the refresh.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "ConsoleFixture.h"
#include "organ/Actions.h"
#include "organ/Lights.h"
#include "organ/Combinations.h"
#include "organ/ScreenRedraw.h"
#include "organ/StopPanel.h"

namespace {

using Messages = std::vector<std::string>;

TEST_F(ConsoleTest, EachActionChangesTheModelAnnouncesAndMarks) {
  struct Case {
    const char* what;
    std::function<void(Organ&)> act;
    std::function<bool(Organ&)> changed;
    Messages messages;
    uint8_t marks;
  };
  const Case cases[] = {
      {"stop 2 on", [](Organ& o) { actionSetStop(o, 2, true); },
       [](Organ& o) { return o.stopBlocks[0].stops[1].stateByte == kStopDrawn; }, {"B9 10 02"}, kMarkStops},
      {"stop 11 (a coupler) on", [](Organ& o) { actionSetStop(o, 11, true); },
       [](Organ& o) { return o.stopBlocks[1].stops[0].stateByte == kStopDrawn; }, {"B9 11 0B"}, kMarkStops},
      {"stop 1 off (already off)", [](Organ& o) { actionSetStop(o, 1, false); },
       [](Organ& o) { return o.stopBlocks[0].stops[0].stateByte == 0; }, {}, 0},
      {"general cancel", [](Organ& o) { o.stopBlocks[0].stops[0].stateByte = 1; actionGeneralCancel(o); },
       [](Organ& o) { return o.stopBlocks[0].stops[0].stateByte == 0; }, {"BD 01 01"}, kMarkStops},
      {"block cancel", [](Organ& o) { actionCancelBlock(o, 1); },
       [](Organ& o) { return o.stopBlocks[1].stops[0].stateByte == 0; }, {"B9 01 0B", "B9 01 0C"}, kMarkStops},
      {"recall 3", [](Organ& o) { actionRecall(o, 3); },
       [](Organ& o) { return o.currentCombination == 3 && o.pistonBlock.stops[3].stateByte == kStopDrawn &&
                             o.stopBlocks[0].stops[2].stateByte == kStopDrawn; },
       {"B9 00 01", "B9 00 02", "B9 10 03", "B9 01 0B", "B9 01 0C"},
       kMarkStops | kMarkPistons | kMarkCombination},
      {"select 3 (silent)", [](Organ& o) { actionSelect(o, 3); },
       [](Organ& o) { return o.currentCombination == 3 && o.stopBlocks[0].stops[2].stateByte == kStopDrawn; }, {},
       kMarkStops | kMarkCombination},
      {"next", [](Organ& o) { actionStep(o, +1); }, [](Organ& o) { return o.currentCombination == 1; },
       {"B9 00 01", "B9 00 02", "B9 00 03", "B9 01 0B", "B9 01 0C"}, kMarkStops | kMarkPistons | kMarkCombination},
      {"previous at 0", [](Organ& o) { actionStep(o, -1); }, [](Organ& o) { return o.currentCombination == 0; }, {},
       0},
      {"store into 4", [](Organ& o) { o.stopBlocks[0].stops[0].stateByte = 1; actionStore(o, 4); },
       [](Organ& o) { return o.combination(4, 0)[0] == 1; }, {}, 0},
      {"key 1 60 down", [](Organ& o) { actionKey(o, kKeysConsole, 1, 60, true); },
       [](Organ& o) { return o.heldKeys[kKeysConsole][1].load() == (kAllReleased & ~(uint64_t{1} << 24)); }, {}, kMarkKeys},
      {"expression 12", [](Organ& o) { actionExpression(o, 12); },
       [](Organ& o) { return o.expressionValue == 12 && o.expressionSent == 12; }, {"BD 0D 0C"}, kMarkExpression},
      {"tacet", [](Organ& o) { actionTacet(o); },
       [](Organ& o) { return lightsDeadlineMs(o, 0) == 0; }, {"BD 0C 00"}, 0},
      {"transpose up", [](Organ& o) { actionTransposeStep(o, 1); },
       [](Organ& o) { return o.transposition.load() == 1 && o.transposeValueButton.labelText() == " 1"; },
       {"BD 0B 08"}, kMarkTransposition},
      {"envoi off", [](Organ& o) { actionEnvoi(o, false); }, [](Organ& o) { return o.envoiButton.stateByte == 0; },
       {}, kMarkControls},
      {"sensitif", [](Organ& o) { actionSensitif(o); }, [](Organ& o) { return o.sensitifState == 1; },
       {"9D 01 64"}, kMarkControls},
      {"program up", [](Organ& o) { actionProgramStep(o, 1); }, [](Organ& o) { return o.programNumber == 1; },
       {"BD 0E 01"}, kMarkControls},
  };
  build({3, 2});
  o().keyboardCount = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearAllStops(o());
    std::memset(o().combinationMemory.get(), 0, static_cast<size_t>(o().combinationStride) * kCombinationCount);
    o().stopBlocks[0].stops[2].stateByte = kStopDrawn;
    storeCombination(o(), 3);
    o().stopBlocks[0].stops[2].stateByte = 0;
    o().currentCombination = 0;
    o().envoiButton.stateByte = 1;
    o().redrawMarks = 0;
    clearSent();
    c.act(o());
    EXPECT_TRUE(c.changed(o()));
    EXPECT_EQ(sent(), c.messages);
    EXPECT_EQ(o().redrawMarks, c.marks);
    for (Light& l : o().lights) l = Light{};
    o().sensitifButton.stateByte = 0;
    o().programNumber = 0;
    o().transposition = 0;
    o().expressionSent = -1;
    o().heldKeys[kKeysConsole][1] = kAllReleased;
  }
}

// Bad arguments change nothing and say why.
TEST_F(ConsoleTest, ActionsRefuseWhatTheOrganLacks) {
  build({2, 1});
  EXPECT_EQ(actionSetStop(o(), 99, true), kActionNoSuchStop);
  EXPECT_EQ(actionRecall(o(), 1000), kActionOutOfRange);
  EXPECT_EQ(actionRecall(o(), -1), kActionOutOfRange);
  EXPECT_EQ(actionExpression(o(), 21), kActionOutOfRange);
  o().keyboardCount = 2;
  EXPECT_FALSE(actionKey(o(), kKeysConsole, 2, 60, true));
  EXPECT_FALSE(actionKey(o(), kKeysConsole, 0, 35, true));
  EXPECT_FALSE(actionKey(o(), kKeySources, 0, 60, true));
  EXPECT_FALSE(actionKey(o(), kKeysConsole, 0, 35, true));
  EXPECT_FALSE(actionKey(o(), kKeysConsole, 0, 100, true));
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(o().redrawMarks, 0);
}

// The refresh draws what the actions marked, and only once: a stop drawn by
// an action shows its picture after drawMarked, not before.
TEST_F(ConsoleTest, RefreshDrawsWhatActionsMarked) {
  build({2, 1});
  // The first full drawing gives the undrawn picture that the later pixels are compared with.
  drawStopPanel(o(), d());
  const Rect a = stop(0, 1).buttonArea;
  const int x = a.right - 2, y = a.bottom - 2;
  EXPECT_EQ(pixelAt(x, y), kOffColour);
  actionSetStop(o(), 2, true);
  EXPECT_EQ(pixelAt(x, y), kOffColour);
  drawMarked(o(), d());
  EXPECT_EQ(pixelAt(x, y), kOnColour);
  EXPECT_EQ(o().redrawMarks, 0);
  // While the recorder owns the screen the marks wait.
  o().activeScreen = kScreenRecorder;
  actionSetStop(o(), 2, false);
  drawMarked(o(), d());
  // The stop is already off in the model, but the screen still shows it drawn.
  EXPECT_EQ(pixelAt(x, y), kOnColour);
  o().activeScreen = kScreenPanel;
  // No new action is needed: the mark kept during the recorder screen is enough to bring the
  // picture up to date.
  drawMarked(o(), d());
  EXPECT_EQ(pixelAt(x, y), kOffColour);
}

}  // namespace
