#include <gtest/gtest.h>

#include <cstring>

#include "ConsoleFixture.h"
#include "organ/Combinations.h"
#include "organ/Controls.h"
#include "organ/ScreenRedraw.h"
#include "organ/StopPanel.h"

using Messages = std::vector<std::string>;

namespace {
constexpr uint32_t kGreenPixel = 0x00FF00;
constexpr uint32_t kRedPixel = 0xFF0000;
constexpr uint32_t kSlatePixel = 0x2F4F4F;

Rect boxArea(const Stop& s, int k) { return s.extensionAreas[k - 1]; }
}  // namespace

// The stop message names the block in the controller's low four bits and the
// state byte above them: extension bits travel with the stop's next touch.
TEST_F(ConsoleTest, StopMessagesCarryStateAndExtensionBits) {
  build({3, 3, 4});
  Stop& s = stop(2, 0);
  s.stopNumber = 17;
  s.extCount = 3;
  struct Step {
    const char* what;
    Rect where;
    uint8_t state;
    Messages messages;
  } steps[] = {
      {"on", s.buttonArea, 0x01, {"B9 12 11"}},
      {"off", s.buttonArea, 0x00, {"B9 02 11"}},
      {"extension box 1 alone", boxArea(s, 1), 0x02, {}},
      {"on with box 1", s.buttonArea, 0x03, {"B9 32 11"}},
      {"off with box 1", s.buttonArea, 0x02, {"B9 22 11"}},
      {"box 1 again", boxArea(s, 1), 0x00, {}},
      // Box 3 sets bit 3: the controller number would need an eighth bit,
      // which a data byte cannot carry; the stop itself still travels.
      {"box 3", boxArea(s, 3), 0x08, {}},
      {"on with box 3", s.buttonArea, 0x09, {"B9 12 11"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    clearSent();
    press(step.where);
    int result = touchStops(o(), d(), pressed());
    EXPECT_EQ(s.stateByte, step.state);
    EXPECT_EQ(sent(), step.messages);
    const bool onButton = step.where.top == s.buttonArea.top;
    EXPECT_EQ(result, onButton ? 17 : -1);
  }
  EXPECT_EQ(o().stopBlocks[2].lastTouched, 0);
}

// Messages the protocol cannot carry are not sent in a corrupted form: a stop
// without a number, a stop number beyond a data byte, a block beyond 15.
TEST_F(ConsoleTest, UnannounceableStopsToggleSilently) {
  build(std::vector<int>(17, 1));
  stop(0, 0).stopNumber = -1;
  stop(1, 0).stopNumber = 200;
  stop(15, 0).stopNumber = 16;
  stop(16, 0).stopNumber = 16;
  for (int b : {0, 1, 16}) {
    SCOPED_TRACE(b);
    clearSent();
    press(stop(b, 0).buttonArea);
    touchStops(o(), d(), pressed());
    EXPECT_EQ(stop(b, 0).stateByte, 1);
    EXPECT_TRUE(sent().empty());
  }
  clearSent();
  press(stop(15, 0).buttonArea);
  touchStops(o(), d(), pressed());
  EXPECT_EQ(sent(), Messages{"B9 1F 10"});
}

// A PRESETS stop recalls its combination, announces it twice and springs
// back off; with ENVOI off it only recalls.
TEST_F(ConsoleTest, PresetsStopRecallsAndSpringsBack) {
  build({3, 2});
  Stop& preset = stop(0, 2);
  preset.stopKind = kPresetsStop;
  preset.presetNumber = 5;
  stop(0, 0).stateByte = 1;
  stop(1, 1).stateByte = 3;
  std::strcpy(o().combinationNameText, "Plein jeu");
  storeCombination(o(), 5);
  clearAllStops(o());
  const Messages once = {"B9 10 01", "B9 00 02", "B9 00 03", "B9 01 0B", "B9 31 0C"};
  Messages twice = once;
  twice.insert(twice.end(), once.begin(), once.end());

  for (int envoi : {1, 0}) {
    SCOPED_TRACE(envoi);
    o().envoiButton.stateByte = envoi;
    o().currentCombination = 0;
    clearSent();
    press(preset.buttonArea);
    EXPECT_EQ(touchStops(o(), d(), pressed()), 3);
    EXPECT_EQ(preset.stateByte, 0);
    EXPECT_EQ(stop(0, 0).stateByte, 1);
    EXPECT_EQ(stop(1, 1).stateByte, 3);
    EXPECT_EQ(o().currentCombination, 5);
    EXPECT_EQ(o().combinationNumberButton.labelText(), "  5");
    EXPECT_EQ(o().combinationNameButton.labelText(), "Plein jeu");
    EXPECT_EQ(sent(), envoi ? twice : Messages{});
  }
}

// An APPEL stop recalls its combination; with ENVOI on, touched on it
// announces every stop that is exactly on, touched off it cancels them.
TEST_F(ConsoleTest, AppelStopAnnouncesOrCancelsTheRecalledStops) {
  build({4, 2});
  Stop& appel = stop(0, 3);
  appel.stopKind = kAppelStop;
  appel.presetNumber = 7;
  stop(0, 0).stateByte = 1;
  stop(0, 1).stateByte = 3;  // on with an extension: not exactly on
  stop(1, 0).stateByte = 1;
  storeCombination(o(), 7);

  struct Case {
    int envoi;
    uint8_t appelBefore;
    Messages messages;
    uint8_t first, second, coupler;
  } cases[] = {
      {1, 0, {"B9 10 01", "B9 10 04", "B9 11 0B"}, 1, 3, 1},
      {1, 1, {"B9 00 01", "B9 01 0B"}, 0, 3, 0},
      {0, 0, {}, 1, 3, 1},
      {0, 1, {}, 1, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "envoi " << c.envoi << " appel " << int(c.appelBefore));
    clearAllStops(o());
    appel.stateByte = c.appelBefore;
    o().envoiButton.stateByte = c.envoi;
    clearSent();
    press(appel.buttonArea);
    touchStops(o(), d(), pressed());
    EXPECT_EQ(sent(), c.messages);
    EXPECT_EQ(appel.stateByte, c.appelBefore ^ 1);
    EXPECT_EQ(stop(0, 0).stateByte, c.first);
    EXPECT_EQ(stop(0, 1).stateByte, c.second);
    EXPECT_EQ(stop(1, 0).stateByte, c.coupler);
    EXPECT_EQ(o().currentCombination, 7);
  }
}

// RENVOI clears every stop, couplers included, and sends only the general
// cancel; the remote form does the same. A block cancel announces every stop
// of its block, even those already off.
TEST_F(ConsoleTest, GeneralAndBlockCancels) {
  build({2, 3});
  auto allOn = [&] {
    for (int b = 0; b < 2; ++b)
      for (int i = 0; i < o().stopBlocks[b].stopCount; ++i) stop(b, i).stateByte = 5;
  };
  auto allOff = [&] {
    for (int b = 0; b < 2; ++b)
      for (int i = 0; i < o().stopBlocks[b].stopCount; ++i)
        if (stop(b, i).stateByte != 0) return false;
    return true;
  };

  allOn();
  press(o().renvoiButton.buttonArea);
  touchRenvoi(o(), d(), pressed());
  EXPECT_TRUE(allOff());
  EXPECT_EQ(sent(), Messages{"BD 01 01"});

  allOn();
  clearSent();
  board(RequestKind::BoardGeneralCancel);
  EXPECT_TRUE(allOff());
  EXPECT_EQ(sent(), Messages{"BD 01 01"});

  stop(0, 0).stateByte = 1;
  stop(1, 0).stateByte = 1;
  clearSent();
  press(o().blockRenvoiButtons[1].buttonArea);
  touchBlockCancels(o(), d(), pressed());
  EXPECT_EQ(sent(), (Messages{"B9 01 0B", "B9 01 0C", "B9 01 0D"}));
  EXPECT_EQ(stop(1, 0).stateByte, 0);
  EXPECT_EQ(stop(0, 0).stateByte, 1);
}

TEST_F(ConsoleTest, ToggleEnvoiSendsAllStopsWhenSwitchedOn) {
  build({2, 1});
  stop(0, 1).stateByte = 1;
  press(o().envoiButton.buttonArea);
  touchEnvoi(o(), d(), pressed());
  EXPECT_EQ(o().envoiButton.stateByte, 0);
  EXPECT_TRUE(sent().empty());
  touchEnvoi(o(), d(), pressed());
  EXPECT_EQ(o().envoiButton.stateByte, 1);
  EXPECT_EQ(sent(), (Messages{"B9 00 01", "B9 10 02", "B9 01 0B"}));
}

// Stop positions count through all blocks in file order, from 1.
TEST_F(ConsoleTest, SetStopByPosition) {
  build({3, 4});
  struct Case {
    int position, on, block, index;
  } cases[] = {{1, 1, 0, 0}, {3, 1, 0, 2}, {4, 1, 1, 0}, {7, 1, 1, 3}, {0, 1, -1, -1}, {8, 1, -1, -1}, {-5, 1, -1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    clearAllStops(o());
    stop(0, 0).stateByte = 0;
    o().activeScreen = kScreenKeypad;
    board(RequestKind::BoardStop, c.position, c.on);
    int onCount = 0;
    for (int b = 0; b < 2; ++b)
      for (int i = 0; i < o().stopBlocks[b].stopCount; ++i) onCount += stop(b, i).stateByte;
    if (c.block < 0) {
      EXPECT_EQ(onCount, 0);
      EXPECT_EQ(o().activeScreen, kScreenKeypad);
      continue;
    }
    EXPECT_EQ(onCount, 1);
    EXPECT_EQ(stop(c.block, c.index).stateByte, 1);
    EXPECT_EQ(o().activeScreen, 1);
  }
  // Off sets the whole byte: extension bits go too.
  stop(1, 2).stateByte = 7;
  board(RequestKind::BoardStop, 6, 0);
  EXPECT_EQ(stop(1, 2).stateByte, 0);
}

// A T box set on a drawn stop beats with the pulse: its colour follows the
// phase, the receiver is told the phase (twice, as boards expect), and the
// change of T state itself is announced once. The box is drawn at the
// refresh, from the state.
TEST_F(ConsoleTest, TBoxesShowAndAnnounceThePulse) {
  build({2, 1});
  Stop& s = stop(0, 0);
  const Rect t = s.tBoxArea;
  const int px = t.right - 1, py = t.top + 1;

  s.stateByte = 1;
  o().pulse->phase = 0;
  press(t);
  touchTBoxes(o(), pressed());
  EXPECT_EQ(s.tState, 1);
  EXPECT_EQ(sent(), (Messages{"B9 00 01", "B9 00 01", "B9 10 01"}));
  drawMarked(o(), d());
  EXPECT_EQ(pixelAt(px, py), kGreenPixel);

  o().pulse->phase = 1;
  drawTBox(o(), d(), s);
  EXPECT_EQ(pixelAt(px, py), kRedPixel);

  clearSent();
  touchTBoxes(o(), pressed());
  EXPECT_EQ(s.tState, 0);
  EXPECT_EQ(sent(), Messages{"B9 10 01"});
  drawMarked(o(), d());
  EXPECT_EQ(pixelAt(px, py), kSlatePixel);

  // On a stop that is off the set box sends only its change of state.
  s.stateByte = 0;
  clearSent();
  touchTBoxes(o(), pressed());
  EXPECT_EQ(sent(), Messages{"B9 00 01"});
}

// An extension box takes a press alone: not the T box it lies over, not
// the stop whose bottom edge it shares, not the next box along its edge.
TEST_F(ConsoleTest, ExtensionBoxTakesItsPressAlone) {
  build({2, 1});
  Stop& s = stop(0, 0);
  s.extCount = 2;
  const Rect box1 = s.extensionAreas[0];
  struct Case {
    const char* what;
    int x, y;
    uint8_t state;
  } cases[] = {
      {"over the T box", box1.left + 2, box1.top + 3, 0x02},
      {"on the stop's bottom edge", box1.left + 2, s.buttonArea.bottom, 0x00},
      {"on the edge between boxes 1 and 2", box1.right, box1.top + 3, 0x02},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearSent();
    pressAt(c.x, c.y);
    touchStops(o(), d(), pressed());
    touchTBoxes(o(), pressed());
    EXPECT_EQ(s.stateByte, c.state);
    EXPECT_EQ(s.tState, 0);
    EXPECT_TRUE(sent().empty());
  }
  // Under a stop without boxes the T box answers as before.
  press(stop(0, 1).tBoxArea);
  touchTBoxes(o(), pressed());
  EXPECT_EQ(stop(0, 1).tState, 1);
}

TEST_F(ConsoleTest, PanelShowsEachStopsPictureAndBoxes) {
  build({2, 1});
  stop(0, 1).stateByte = 1 | 1 << 2;
  stop(0, 1).extCount = 2;
  drawStopPanel(o(), d());
  auto inside = [&](const Rect& r) { return pixelAt(r.right - 2, r.bottom - 2); };
  EXPECT_EQ(inside(stop(0, 0).buttonArea), kOffColour);
  EXPECT_EQ(inside(stop(0, 1).buttonArea), kOnColour);
  EXPECT_EQ(inside(stop(0, 1).extensionAreas[0]), kOffColour);
  EXPECT_EQ(inside(stop(0, 1).extensionAreas[1]), kOnColour);
  EXPECT_EQ(inside(o().blockRenvoiButtons[1].buttonArea), kOffColour);
}
