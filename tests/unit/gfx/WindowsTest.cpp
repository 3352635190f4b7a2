// Window procedures record input and requests; the pump, delays and the
// typed-key ring work on the scripted backend's virtual clock.
#include <gtest/gtest.h>

#include "gfx/ByteRing.h"
#include "gfx/Display.h"
#include "organ/Organ.h"
#include "support/TestSupport.h"
#include "app/Console.h"

using platform::Event;
using platform::EventType;

namespace {

TEST(ByteRing, HoldsSizeMinusOneAndDropsTheOldest) {
  ByteRing r(256);
  EXPECT_TRUE(r.isEmpty());
  for (int i = 0; i < 255; ++i) r.put(static_cast<uint8_t>(i));
  EXPECT_FALSE(r.isEmpty());
  r.put(255);  // full: the oldest byte gives way
  EXPECT_EQ(r.get(), 1);
  int n = 1;
  while (!r.isEmpty()) {
    r.get();
    ++n;
  }
  EXPECT_EQ(n, 255);
}

struct WindowsFixture : ::testing::Test {
  HeadlessDisplay h{2, 2560, 740};
  Display& d = *h.display;
  Organ organ;
  void SetUp() override { gOrgan = &organ; }
  void TearDown() override { gOrgan = nullptr; }
  void send(EventType t, int window, int x = 0, int y = 0, int value = 0) {
    d.dispatch(Event{t, window, x, y, value});
  }
};

TEST_F(WindowsFixture, KeysGoToTheRing) {
  send(EventType::KeyDown, 0, 0, 0, 32);  // space: no key-down byte
  send(EventType::Char, 0, 0, 0, 32);
  send(EventType::KeyDown, 0, 0, 0, 'V');
  send(EventType::Char, 0, 0, 0, 'v');
  EXPECT_EQ(d.lastKeyDown, 'V');
  EXPECT_EQ(d.readKey(), 32);
  EXPECT_EQ(d.readKey(), 'V');
  EXPECT_EQ(d.readKey(), 'v');
  EXPECT_EQ(d.keyAvailable(), 0);
  send(EventType::Char, 0, 0, 0, 0xE9);
  EXPECT_EQ(d.keyAvailable(), 1);
  EXPECT_EQ(d.readKey(), -23);  // sign-extended
}

TEST_F(WindowsFixture, PressesAreRecordedOnlyInTheirWindows) {
  struct Case {
    int window;
    bool records;
  } cases[] = {{0, true}, {1, true}, {2, true}, {3, true}, {7, true}, {8, true}, {4, false}, {5, false}};
  for (const auto& c : cases) {
    d.leftPress = 0;
    d.pointerX = d.pointerY = -1;
    send(EventType::LeftDown, c.window, 200, 154);
    EXPECT_EQ(d.leftPress, c.records ? 1 : 0) << c.window;
    EXPECT_EQ(d.pointerX, c.records ? 100 : -1) << c.window;
    EXPECT_EQ(d.eventWindow, c.window);
    send(EventType::LeftUp, c.window, 202, 154);
    EXPECT_EQ(d.leftDown, 0);
    EXPECT_EQ(d.leftPress, c.records ? 1 : 0);  // the consumer clears it
  }
  send(EventType::RightDown, 1, 10, 10);
  EXPECT_EQ(d.rightPress, 0);
  send(EventType::RightDown, 0, 10, 10);
  EXPECT_EQ(d.rightPress, 1);
  EXPECT_EQ(d.pointerButtons(), 2);
}

TEST_F(WindowsFixture, WheelMovesAndCloses) {
  send(EventType::Wheel, 0, 0, 0, -120);
  EXPECT_EQ(d.wheelDelta, -120);
  EXPECT_EQ(organ.wheelEventPending, 1);
  send(EventType::Move, 1, 5, 5);
  EXPECT_EQ(organ.activeScreen, 5);
  send(EventType::Move, 5, 5, 5);
  EXPECT_EQ(organ.activeScreen, 2);

  d.openWindow(kDeviceListWindow, "MIDI DEVICES IN OUT", 5, 200, 400, 150, kGreen);
  EXPECT_NE(d.dc[8], nullptr);  // the first paint ran inside openWindow
  EXPECT_EQ(h.ws.canvas[8].width(), 1600);
  EXPECT_EQ(h.ws.canvas[8].height(), 231);
  organ.panelActive = 0;
  organ.activeScreen = kScreenNameKeyboard;
  send(EventType::Close, 8);
  EXPECT_EQ(d.eventWindow, 0);
  EXPECT_EQ(organ.panelActive, 1);
  EXPECT_EQ(organ.activeScreen, 1);
  EXPECT_EQ(d.redrawRequest, 3);
  EXPECT_FALSE(h.ws.visible[8]);

  organ.inputMonitorActive = 1;
  d.openWindow(kMonitorWindow, "INPUT MONITOR", 100, 200, 200, 50, kBlue);
  send(EventType::Close, 4);
  EXPECT_EQ(organ.inputMonitorActive, 0);
  d.openWindow(kMonitorWindow, "INPUT MONITOR", 100, 200, 200, 50, kBlue);  // shown again, same window
  EXPECT_TRUE(h.ws.visible[4]);
}

TEST_F(WindowsFixture, DelayDispatchesWhatArrivesMeanwhile) {
  auto& s = h.ws.scripted;
  // The script's next command is a long wait; the delay ends within it.
  s.feed = [&] {
    s.waitRemaining = 1000;
    return true;
  };
  s.ready.push_back(Event{EventType::LeftDown, 0, 100, 100, 0});
  uint64_t start = h.ws.nowMs();
  d.delay(250);
  EXPECT_EQ(h.ws.nowMs() - start, 250u);
  EXPECT_EQ(d.leftPress, 1);
  EXPECT_EQ(d.timerExpired, 1);
  // A script that gives a touch while a prompt waits for it.
  s.waitRemaining = 0;
  int fed = 0;
  s.feed = [&] {
    if (fed++ > 0) return false;
    s.ready.push_back(Event{EventType::LeftDown, 0, 10, 10, 0});
    s.afterPass.push_back(Event{EventType::LeftUp, 0, 10, 10, 0});
    return true;
  };
  d.leftDown = 0;
  d.waitForLeftDown();
  EXPECT_EQ(d.leftDown, 1);
  s.feed = nullptr;
}

// Presses that arrive during a flash wait, in order, while the flashing
// handler keeps its own press; a press after the flash queues behind them.
TEST_F(WindowsFixture, PressesDuringAFlashAreHeldInOrder) {
  auto& s = h.ws.scripted;
  s.feed = [&] {
    s.waitRemaining = 1000;
    return true;
  };
  d.pointerX = 7;
  d.pointerY = 8;
  d.leftPress = 0;
  s.ready.push_back(Event{EventType::LeftDown, 2, 20, 154, 0});
  s.ready.push_back(Event{EventType::LeftUp, 2, 20, 154, 0});
  s.ready.push_back(Event{EventType::LeftDown, 3, 40, 154, 0});
  d.flash(100);
  EXPECT_EQ(d.leftPress, 0);
  EXPECT_EQ(d.pointerX, 7);
  EXPECT_EQ(d.pointerY, 8);
  EXPECT_EQ(d.leftDown, 0);  // no drag recorded for a held press
  send(EventType::LeftDown, 0, 60, 154);
  struct Taken {
    int window, x;
  } expected[] = {{2, 10}, {3, 20}, {0, 30}};
  for (const Taken& t : expected) {
    EXPECT_EQ(d.leftPress, 1);
    EXPECT_EQ(d.eventWindow, t.window);
    EXPECT_EQ(d.pointerX, t.x);
    EXPECT_EQ(d.pointerY, d.toLogicalY(154));
    d.leftPress = 0;
    d.takeHeldPress();
  }
  EXPECT_EQ(d.leftPress, 0);
  EXPECT_EQ(d.heldCount, 0);
  s.feed = nullptr;
  s.waitRemaining = 0;
}

}  // namespace
