#include <gtest/gtest.h>

#include <cstring>

#include "ConsoleFixture.h"
#include "organ/Combinations.h"
#include "organ/Controls.h"
#include "organ/StopPanel.h"

using Messages = std::vector<std::string>;

namespace {

// Every stop's state byte, block after block.
std::vector<int> states(Organ& o) {
  std::vector<int> out;
  for (int b = 0; b < o.blockCount; ++b)
    for (int i = 0; i < o.stopBlocks[b].stopCount; ++i) out.push_back(o.stopBlocks[b].stops[i].stateByte);
  return out;
}

void setStates(Organ& o, const std::vector<int>& values) {
  size_t k = 0;
  for (int b = 0; b < o.blockCount; ++b)
    for (int i = 0; i < o.stopBlocks[b].stopCount; ++i) o.stopBlocks[b].stops[i].stateByte = values[k++];
}

int litPiston(Organ& o) {
  int lit = -1;
  for (int i = 0; i < o.pistonBlock.stopCount; ++i)
    if (o.pistonBlock.stops[i].stateByte & kStopDrawn) lit = lit == -1 ? i : -2;
  return lit;
}

}  // namespace

// Stored state bytes come back whole, extension bits and couplers included,
// with the name; recall alone neither sends nor changes the current number.
TEST_F(ConsoleTest, StoreAndRecallKeepExtensionBitsAndNames) {
  build({2, 3, 1});
  setStates(o(), {1, 3, 0, 0x41, 2, 1});
  std::strcpy(o().combinationNameText, "Grand choeur");
  storeCombination(o(), 5);
  setStates(o(), {0, 1, 1, 0, 0, 0});
  std::strcpy(o().combinationNameText, "Fonds");
  storeCombination(o(), 7);

  recallCombination(o(), 5);
  EXPECT_EQ(states(o()), (std::vector<int>{1, 3, 0, 0x41, 2, 1}));
  EXPECT_STREQ(o().combinationNameText, "Grand choeur");
  EXPECT_EQ(o().combinationNameButton.labelText(), "Grand choeur");
  recallCombination(o(), 7);
  EXPECT_EQ(states(o()), (std::vector<int>{0, 1, 1, 0, 0, 0}));
  EXPECT_EQ(o().currentCombination, 0);
  EXPECT_TRUE(sent().empty());

  // Out of range: nothing changes.
  recallCombination(o(), 1000);
  storeCombination(o(), -1);
  EXPECT_EQ(states(o()), (std::vector<int>{0, 1, 1, 0, 0, 0}));
}

// A piston makes its combination current, lights alone, and announces it.
TEST_F(ConsoleTest, PistonRecallsAndAnnouncesItsCombination) {
  build({2, 1});
  setStates(o(), {1, 0, 1});
  storeCombination(o(), 3);
  setStates(o(), {0, 0, 0});
  lightPiston(o(), 8);
  press(o().pistonBlock.stops[3].buttonArea);
  touchPistons(o(), d(), pressed());
  EXPECT_EQ(o().currentCombination, 3);
  EXPECT_EQ(litPiston(o()), 3);
  EXPECT_EQ(o().combinationNumberButton.labelText(), "  3");
  EXPECT_EQ(states(o()), (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(sent(), (Messages{"B9 10 01", "B9 00 02", "B9 11 0B"}));
  EXPECT_EQ(hd.display->panelRedraw, 3);
}

// INCR and DECR step through the memory and stop at its ends; the lit piston
// follows while a piston of that number exists.
TEST_F(ConsoleTest, IncrAndDecrStepWithinTheMemory) {
  build({1, 1});
  setStates(o(), {1, 0});
  storeCombination(o(), 10);
  struct Step {
    const char* what;
    int from;
    bool incr;
    int to;
    Messages messages;
    int lit;
  } steps[] = {
      {"INCR 4", 4, true, 5, {"B9 00 01", "B9 01 0B"}, 5},
      {"INCR 9 leaves the pistons", 9, true, 10, {"B9 10 01", "B9 01 0B"}, 9},
      {"DECR 1", 1, false, 0, {"B9 00 01", "B9 01 0B"}, 0},
      {"INCR at 999", 999, true, 999, {}, 0},
      {"DECR at 0", 0, false, 0, {}, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    o().currentCombination = s.from;
    lightPiston(o(), s.from < 10 ? s.from : 0);
    clearSent();
    press(s.incr ? o().incrButton.buttonArea : o().decrButton.buttonArea);
    s.incr ? touchIncr(o(), d(), pressed()) : touchDecr(o(), d(), pressed());
    EXPECT_EQ(o().currentCombination, s.to);
    EXPECT_EQ(sent(), s.messages);
    EXPECT_EQ(litPiston(o()), s.lit);
    if (s.from != s.to) {
      EXPECT_EQ(o().combinationNumberButton.labelText(), std::to_string(s.to));
    }
  }
}

// The wheel steps silently, one combination per message: away from the
// organist (a positive delta of any size) the next one, towards the
// previous one, a zero delta (a sideways tilt) none.
TEST_F(ConsoleTest, WheelStepsWithoutSending) {
  build({1, 1});
  struct Case {
    int from, delta, to;
  } cases[] = {{4, 120, 5},  {4, 240, 5},   {4, 30, 5}, {4, -120, 3}, {4, -240, 3},
               {4, -30, 3},  {4, 0, 4},     {0, -120, 0}, {0, -30, 0}, {999, 120, 999},
               {999, 240, 999}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " " << c.delta);
    o().currentCombination = c.from;
    wheelStep(o(), d(), c.delta);
    EXPECT_EQ(o().currentCombination, c.to);
    EXPECT_EQ(hd.display->panelRedraw, 1);
  }
  EXPECT_TRUE(sent().empty());
}

// ENREG stores into the current combination; Copy and Paste go through
// combination 999 whatever the current combination is, and send nothing.
TEST_F(ConsoleTest, EnregCopyAndPaste) {
  build({2, 1});
  o().currentCombination = 12;
  setStates(o(), {1, 2, 1});
  press(o().enregButton.buttonArea);
  touchEnreg(o(), d(), pressed());
  setStates(o(), {0, 0, 0});
  recallCombination(o(), 12);
  EXPECT_EQ(states(o()), (std::vector<int>{1, 2, 1}));

  press(o().copyButton.onImage.area);
  touchCopy(o(), d(), pressed());
  setStates(o(), {0, 1, 0});
  o().currentCombination = 40;
  press(o().pasteButton.onImage.area);
  touchPaste(o(), d(), pressed());
  EXPECT_EQ(states(o()), (std::vector<int>{1, 2, 1}));
  EXPECT_EQ(o().currentCombination, 40);
  EXPECT_TRUE(sent().empty());
}

// Commands from the console's board: store, next and previous (dropped at
// the ends), recall by number, and the preset of the stop at a position.
// Each is done at once; its button lights without a wait.
TEST_F(ConsoleTest, BoardCombinationCommands) {
  build({2, 1});
  setStates(o(), {1, 0, 0});
  o().currentCombination = 20;
  board(RequestKind::BoardStore);
  setStates(o(), {0, 0, 0});

  o().currentCombination = 19;
  board(RequestKind::BoardNext);
  EXPECT_EQ(o().currentCombination, 20);
  EXPECT_EQ(states(o()), (std::vector<int>{1, 0, 0}));
  EXPECT_EQ(sent(), (Messages{"B9 10 01", "B9 00 02", "B9 01 0B"}));

  o().currentCombination = 999;
  clearSent();
  board(RequestKind::BoardNext);
  EXPECT_EQ(o().currentCombination, 999);
  EXPECT_TRUE(sent().empty());

  setStates(o(), {0, 0, 0});
  board(RequestKind::BoardRecall, 20);
  EXPECT_EQ(o().currentCombination, 20);
  EXPECT_EQ(o().combinationNumberButton.labelText(), " 20");
  EXPECT_EQ(states(o()), (std::vector<int>{1, 0, 0}));

  // Position 3 is the coupler block's stop; its preset is combination 20.
  stop(1, 0).presetNumber = 20;
  o().currentCombination = 0;
  setStates(o(), {0, 1, 0});
  clearSent();
  board(RequestKind::BoardPreset, 3);
  EXPECT_EQ(o().currentCombination, 20);
  EXPECT_EQ(states(o()), (std::vector<int>{1, 0, 0}));
  EXPECT_EQ(sent(), (Messages{"B9 10 01", "B9 00 02", "B9 01 0B"}));

  // A position without a stop, or a stop without a preset, does nothing.
  for (int position : {0, 4, 1}) {
    board(RequestKind::BoardPreset, position);
    EXPECT_EQ(o().currentCombination, 20);
  }
}
