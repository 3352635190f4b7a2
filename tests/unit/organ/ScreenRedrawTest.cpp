#include <gtest/gtest.h>

#include <cstring>

#include "ConsoleFixture.h"
#include "app/Menu.h"
#include "organ/Controls.h"
#include "organ/Keypad.h"
#include "organ/ScreenRedraw.h"
#include "organ/StopPanel.h"

using Messages = std::vector<std::string>;

namespace {
constexpr uint32_t kBlackPixel = 0;
constexpr uint32_t kGreenPixel = 0x00FF00;
constexpr uint32_t kRedPixel = 0xFF0000;
constexpr uint32_t kSlatePixel = 0x2F4F4F;
constexpr int kRanks = 5;
}  // namespace

// A full panel redraw draws every control and answers the request; the
// note-on label follows the mode.
TEST_F(ConsoleTest, PanelRedrawDrawsTheWholePanel) {
  build({2, 1});
  stop(0, 1).stateByte = 1;
  o().noteOnInverse = 1;
  hd.display->panelRedraw = 3;
  screenRedraw(o(), d());
  EXPECT_EQ(hd.display->panelRedraw, 0);
  auto corner = [&](const Rect& r) { return pixelAt(r.right - 2, r.bottom - 2); };
  EXPECT_EQ(corner(stop(0, 0).buttonArea), kOffColour);
  EXPECT_EQ(corner(stop(0, 1).buttonArea), kOnColour);
  EXPECT_EQ(corner(o().pistonBlock.stops[0].buttonArea), kOffColour);
  EXPECT_EQ(corner(o().enregButton.buttonArea), kOffColour);
  EXPECT_EQ(corner(o().envoiButton.buttonArea), kOnColour);
  EXPECT_EQ(corner(o().tacetOffImage.area), kOffColour);
  EXPECT_EQ(corner(o().sensitifButton.buttonArea), kOffColour);
  EXPECT_EQ(o().noteOnModeButton.labelText(), "Mode_noteon inverse");
  // SENSITIF switched on stays on through the next full redraw.
  o().sensitifButton.stateByte = 1;
  hd.display->panelRedraw = 3;
  screenRedraw(o(), d());
  EXPECT_EQ(corner(o().sensitifButton.buttonArea), kOnColour);
}

// A request for the keypad screen draws only the keypad's keys.
TEST_F(ConsoleTest, KeypadScreenRedrawsOnlyTheKeypad) {
  build({1, 1});
  openNumberKeypad(o(), d());
  hd.display->clearWindow(kKeypadWindow);
  hd.display->panelRedraw = 0;
  hd.display->redrawRequest = 1;
  screenRedraw(o(), d());
  EXPECT_EQ(hd.display->redrawRequest, 0);
  const Rect key = o().numericKeypad.stops[4].buttonArea;
  EXPECT_EQ(pixelAt(key.right - 2, key.bottom - 2, kKeypadWindow), kOffColour);
  EXPECT_EQ(pixelAt(stop(0, 0).buttonArea.left + 2, stop(0, 0).buttonArea.top + 2), kBlackPixel);
}

// One row per rank: a cell per pipe, green while it speaks. A rank whose
// mask has not changed is not redrawn unless a redraw was asked for.
TEST_F(ConsoleTest, OutputRanksRedrawOnlyChangedRanks) {
  build({1, 1});
  o().rankCount = kRanks;
  o().ranks.reset(new OutputRank[kRanks]);
  o().m_som.reset(new RankMask[kRanks]);
  std::strcpy(o().ranks[1].rankName, "Bourdon 8");
  hd.display->openWindow(kRanksWindow, "REGISTRES REELS", 0, 100, 640, 200, kDarkSlateGrey);
  hd.display->currentWindow = kRanksWindow;
  auto cell = [&](int rank, int pipe) { return pixelAt(60 + 9 * pipe + 6, 13 * rank + 30 - 9, 5); };

  o().m_som[1].mask = ~(uint64_t{1} << 3);
  hd.display->redrawRequest = 0;
  drawOutputRanks(o(), d());
  EXPECT_EQ(cell(1, 3), kGreenPixel);
  EXPECT_EQ(cell(1, 0), kRedPixel);
  EXPECT_EQ(cell(0, 0), kSlatePixel);  // unchanged since the start: not drawn

  o().m_som[1].mask = kAllReleased;
  o().m_som[1].drawn = kAllReleased;  // as if drawn already
  drawOutputRanks(o(), d());
  EXPECT_EQ(cell(1, 3), kGreenPixel);

  hd.display->redrawRequest = 1;
  drawOutputRanks(o(), d());
  EXPECT_EQ(cell(1, 3), kRedPixel);
  EXPECT_EQ(cell(0, 0), kRedPixel);
}

// While the stop panel takes no presses (an entry window is open) a press
// on a stop does nothing, but the controls of the main window still act.
TEST_F(ConsoleTest, MainWindowPressFollowsPanelActive) {
  build({1, 1});
  o().panelActive = 0;
  press(stop(0, 0).buttonArea);
  mainWindowPress(o());
  EXPECT_EQ(stop(0, 0).stateByte, 0);
  press(o().programUpButton.area);
  mainWindowPress(o());
  EXPECT_EQ(o().programNumber, 1);

  o().panelActive = 1;
  press(stop(0, 0).buttonArea);
  EXPECT_EQ(mainWindowPress(o()), -1);
  EXPECT_EQ(stop(0, 0).stateByte, 1);
  EXPECT_EQ(sent(), (Messages{"BD 0E 01", "B9 10 01"}));

  // The MIDI status labels open the device lists, whatever the panel does.
  o().panelActive = 0;
  press(io.inStatusButton.area);
  mainWindowPress(o());
  EXPECT_TRUE(hd.ws.visible[8]);
}

// A right press touches the stop under it, then waits for the console's
// board to send a register command; OK closes the answer box.
TEST_F(ConsoleTest, StopLearningPromptWaitsForTheBoard) {
  build({1, 1});
  Display& d = *hd.display;
  platform::ScriptedBackend& s = hd.ws.scripted;
  const uint64_t t0 = s.now();
  auto leftPressAt = [&](int x, int y) {
    s.ready.push_back(platform::Event{platform::EventType::LeftDown, 0, d.toPixelX(x), d.toPixelY(y), 0});
    s.ready.push_back(platform::Event{platform::EventType::LeftUp, 0, d.toPixelX(x), d.toPixelY(y), 0});
  };
  s.feed = [&] {
    s.advance(1);
    // The board answers after 0.35 s; the organist presses OK a second later.
    if (s.now() == t0 + 350) o().lastControlNumber = 42;
    if (s.now() == t0 + 1350) leftPressAt(300, 215);
    return true;
  };
  press(stop(0, 0).buttonArea);
  d.rightPress = 1;
  waitForRegisterCommand(o(), d);
  EXPECT_EQ(d.rightPress, 0);
  EXPECT_EQ(o().lastControlNumber, 42);
  EXPECT_EQ(stop(0, 0).stateByte, 1);
  EXPECT_EQ(sent(), Messages{"B9 10 01"});
  EXPECT_GE(s.now(), t0 + 1350);
}
