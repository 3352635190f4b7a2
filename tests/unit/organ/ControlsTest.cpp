#include <gtest/gtest.h>

#include "ConsoleFixture.h"
#include "organ/Lights.h"
#include "organ/Combinations.h"
#include "organ/Controls.h"

using Messages = std::vector<std::string>;

// The board's requests run in the order they came: "next" then "store"
// stores into the combination just reached, "store" then "cancel" stores
// the stops before they are cleared.
TEST_F(ConsoleTest, BoardRequestsRunInTheirOrder) {
  build({1, 1});
  o().currentCombination = 4;
  board(RequestKind::BoardNext);
  stop(0, 0).stateByte = 1;
  board(RequestKind::BoardStore);
  EXPECT_EQ(o().currentCombination, 5);
  recallCombination(o(), 4);
  EXPECT_EQ(stop(0, 0).stateByte, 0);
  recallCombination(o(), 5);
  EXPECT_EQ(stop(0, 0).stateByte, 1);

  // Next then previous: back where it was, both performed.
  clearSent();
  board(RequestKind::BoardNext);
  board(RequestKind::BoardPrevious);
  EXPECT_EQ(o().currentCombination, 5);
  EXPECT_EQ(sent().size(), 4u);

  stop(0, 0).stateByte = 1;
  o().currentCombination = 6;
  board(RequestKind::BoardStore);
  board(RequestKind::BoardGeneralCancel);
  EXPECT_EQ(stop(0, 0).stateByte, 0);
  recallCombination(o(), 6);
  EXPECT_EQ(stop(0, 0).stateByte, 1);
}

// TACET is announced at the press; its picture lights at the next refresh
// and goes out on its own, without a wait.
TEST_F(ConsoleTest, TacetSendsAtOnceAndLightsWithoutWaiting) {
  build({1, 1});
  press(o().tacetOnImage.area);
  touchTacet(o(), pressed());
  EXPECT_EQ(sent(), Messages{"BD 0C 00"});
  EXPECT_NE(pixelAt(590, 8), kOnColour);
  const uint64_t t0 = hd.ws.nowMs();
  showLights(o(), d(), t0);
  EXPECT_EQ(pixelAt(590, 8), kOnColour);
  EXPECT_EQ(lightsDeadlineMs(o(), t0), t0 + 200);
  showLights(o(), d(), t0 + 199);
  EXPECT_EQ(pixelAt(590, 8), kOnColour);
  showLights(o(), d(), t0 + 200);
  EXPECT_EQ(pixelAt(590, 8), kOffColour);
  EXPECT_EQ(lightsDeadlineMs(o(), t0 + 200), ~uint64_t{0});
}

TEST_F(ConsoleTest, SensitifSwitchesOncePerPress) {
  build({1, 1});
  press(o().sensitifButton.buttonArea);
  touchSensitif(o(), pressed());
  EXPECT_STREQ(o().sensitifButton.stopName, "SENSITIF");
  hd.display->leftDown = 0;  // a quick click, released before the pass looked
  touchSensitif(o(), pressed());
  EXPECT_STREQ(o().sensitifButton.stopName, "CLASSIQUE");
  EXPECT_EQ(o().sensitifState, 0);
  EXPECT_EQ(sent(), (Messages{"9D 01 64", "9D 00 64"}));
}

TEST_F(ConsoleTest, ProgramCounterStaysWithinItsRange) {
  build({1, 1});
  press(o().programUpButton.area);
  for (int i = 0; i < 40; ++i) touchProgramUp(o(), pressed());
  EXPECT_EQ(o().programNumber, 32);
  EXPECT_EQ(o().programButton.labelText(), "CP: 32");
  Messages s = sent();
  ASSERT_EQ(s.size(), 32u);
  EXPECT_EQ(s.back(), "BD 0E 20");

  clearSent();
  o().programNumber = 1;
  press(o().programDownButton.area);
  touchProgramDown(o(), pressed());
  touchProgramDown(o(), pressed());
  EXPECT_EQ(o().programNumber, 0);
  EXPECT_EQ(sent(), Messages{"BD 0E 00"});
}

// Twenty steps from the bottom of the bar to its top, sent only on change.
TEST_F(ConsoleTest, ExpressionBarSendsItsStep) {
  build({1, 1});
  o().expressionButton.area = Rect{600, 625, 100, 200};
  struct Case {
    int y;
    Messages messages;
  } cases[] = {
      {199, {"BD 0D 00"}},  // the first press always acts
      {200, {}},            // step 0 again
      {100, {"BD 0D 14"}},
      {150, {"BD 0D 0A"}},
      {156, {"BD 0D 08"}},  // 44 * 20 / 100 truncates
      {99, {}},             // above the bar
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    clearSent();
    pressAt(610, c.y);
    touchExpression(o(), pressed());
    EXPECT_EQ(sent(), c.messages);
  }
  EXPECT_EQ(o().expressionTouched, 1);
  EXPECT_EQ(o().expressionSent, 8);
}

TEST_F(ConsoleTest, NoteOnModeInvertsTheKeys) {
  build({1, 1});
  o().keyboardCount = 2;
  press(o().noteOnModeButton.area);
  touchNoteOnMode(o(), pressed());
  EXPECT_EQ(o().noteOnInverse, 1);
  EXPECT_EQ(o().heldKeys[kKeysConsole][0].load(), 0u);
  EXPECT_EQ(o().noteOnModeButton.labelText(), "Mode_noteon inverse");
  touchNoteOnMode(o(), pressed());
  EXPECT_EQ(o().noteOnInverse, 0);
  EXPECT_EQ(o().heldKeys[kKeysConsole][1].load(), kAllReleased);
  EXPECT_EQ(o().noteOnModeButton.state, 0);
}

// With period 50 and threshold 30 the light is dark for 0.30 s and green for
// 0.20 s, period after period; it pauses while the menu is open.
TEST_F(ConsoleTest, PulsePhasesOnTheVirtualClock) {
  build({1, 1});
  gPulseTiming = PulseTiming{};
  gPulseTiming.start = 1000;
  std::vector<int> phases;
  for (long cs = 1000; cs < 1100; cs += 5) {
    pulseStep(o(), d(), cs);
    phases.push_back(o().pulse->phase);
  }
  // 1000..1030 phase 0, 1035..1045 phase 1, 1050 a new period, and again.
  EXPECT_EQ(phases, (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1}));
  EXPECT_EQ(pixelAt(362, 449), 0x00FF00u);
  pulseStep(o(), d(), 1100);
  EXPECT_EQ(pixelAt(362, 449), 0x2F4F4Fu);
  pulseStep(o(), d(), 1136);
  EXPECT_EQ(pixelAt(362, 449), 0x00FF00u);
  o().menuOpen = 1;
  pulseStep(o(), d(), 1150);
  EXPECT_EQ(o().pulse->phase, 1);

  // The sliders set the period and the ratio (a share of the period).
  o().menuOpen = 0;
  pressAt(195, 450);  // halfway along the period slider: 99 * 45 / 90
  touchPulseSliders(o(), d(), pressed());
  EXPECT_EQ(gPulseTiming.period, 49);
  EXPECT_EQ(gPulseTiming.threshold, 49);
  pressAt(245, 450);  // the ratio slider's left edge: limited to its minimum
  touchPulseSliders(o(), d(), pressed());
  EXPECT_EQ(o().pulse->ratioSlider.value, 1);
  EXPECT_EQ(gPulseTiming.threshold, 0);
}

// A request waiting makes the engine due at once, but not inside a wait
// that an action itself opened (a box shown by a request's action): that
// wait sleeps, and the request runs once the action is over.
TEST_F(ConsoleTest, ARequestWaitingInsideAnActionsWaitDoesNotHurryIt) {
  build({1, 1});
  engine->organ = &o();
  Request q;
  q.kind = RequestKind::Tacet;
  ASSERT_TRUE(postRequest(*engine, kFromMidi, q));
  EXPECT_EQ(engineDeadlineMs(*engine, 1000), 1000u);
  engine->acting = true;
  EXPECT_GT(engineDeadlineMs(*engine, 1000), 1000u);
  engine->acting = false;
  drainRequests(*engine, o());
  EXPECT_FALSE(requestsWaiting(*engine));
  engine->organ = nullptr;
}
