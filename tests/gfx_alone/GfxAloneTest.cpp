// The drawing layer on its own: linked with gfx and the platform only, no
// hook filled by the console. Windows open, presses are recorded as values,
// drawing lands in the window named, and closing, moving and wheel events
// with empty hooks do nothing worse than being recorded.
#include <gtest/gtest.h>

#include "gfx/Button.h"
#include "gfx/Display.h"
#include "platform/Windows.h"

namespace {

using platform::Event;
using platform::EventType;

struct Alone : ::testing::Test {
  platform::WindowSystem ws;
  Display d{&ws};
  Alone() {
    ws.startScripted(false);
    d.screens = 1;
    d.pixelWidth = 640;
    d.pixelHeight = 480;
    d.openWindow(kKeypadWindow, "NUM COMB", 0, 50, 100, 80, kGreen);
    ws.createWindow(0, "main", 0, 0, 640, 480, platform::Rgb{0, 0, 0});
    d.window[0] = true;
    d.dispatch(Event{EventType::Paint, 0, 0, 0, 0});
  }
};

TEST_F(Alone, PressesAreValuesAndEventsNeedNoHooks) {
  ASSERT_EQ(gWindowHooks.context, nullptr);
  d.dispatch(Event{EventType::LeftDown, kMainWindow, 100, 200, 0});
  const Press p = d.press();
  EXPECT_EQ(p.window, kMainWindow);
  EXPECT_EQ(p.x, 100);
  EXPECT_EQ(p.y, 200);
  EXPECT_TRUE(hitTest(p, Rect{90, 110, 190, 210}));
  EXPECT_TRUE(hitTest(p, Rect{100, 120, 200, 220}));  // edges belong to the area
  EXPECT_FALSE(hitTest(p, Rect{101, 120, 200, 220}));
  // Events whose meaning belongs to the console: recorded, nothing else.
  d.dispatch(Event{EventType::Wheel, kMainWindow, 10, 10, 120});
  EXPECT_EQ(d.wheelDelta, 120);
  d.dispatch(Event{EventType::Move, kKeypadWindow, 5, 5, 0});
  d.dispatch(Event{EventType::Close, kKeypadWindow, 0, 0, 0});
}

// Drawing goes to the window its scope names; when a scope ends, the window
// drawn in before it comes back, however the scopes nest.
TEST_F(Alone, DrawingLandsInTheWindowNamed) {
  d.currentWindow = kMainWindow;
  {
    DrawingIn keypad(d, kKeypadWindow);
    {
      DrawingIn main(d, kMainWindow);
      d.selectFill(kRed);
      d.fillRect(10, 10, 20, 20);
    }
    EXPECT_EQ(d.currentWindow, kKeypadWindow);
  }
  EXPECT_EQ(d.currentWindow, kMainWindow);
  EXPECT_EQ(ws.canvas[kMainWindow].pixel(15, 15), 0xFF0000u);
}

// A window painted while another is drawn in (a button's flash pumps the
// messages) does not take the drawing: the rest of the scope still lands in
// the window it names.
TEST_F(Alone, APaintElsewhereDoesNotTakeTheDrawing) {
  DrawingIn main(d, kMainWindow);
  for (WindowId other : {kVirtualKeyboardWindow, kRanksWindow}) {
    d.openWindow(other, "AUTRE", 0, 0, 100, 80, kGreen);
    d.dispatch(Event{EventType::Paint, other, 0, 0, 0});
    EXPECT_EQ(d.currentWindow, kMainWindow) << other;
  }
  d.selectFill(kRed);
  d.fillRect(30, 30, 40, 40);
  EXPECT_EQ(ws.canvas[kMainWindow].pixel(35, 35), 0xFF0000u);
}

}  // namespace
