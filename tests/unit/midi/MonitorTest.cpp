// The input monitor's lines and its ring of whole messages.
#include <gtest/gtest.h>

#include "MidiWorld.h"
#include "gfx/Display.h"

TEST(Monitor, LinesNameMessagesInTheConsolesWords) {
  struct Case {
    uint8_t status, data1, data2;
    const char* text;
  };
  // The first data byte is printed in decimal and a control value in hexadecimal: 12 and 15 give
  // "12 0F". The combination number is decimal again, 12 and not 0C. Messages without wording must
  // give an empty text.
  const Case cases[] = {
      {0x90, 60, 100, "CANAL 0  NOTE 060 VELOCITE 100 NOTE ON"},
      {0x83, 36, 0, "CANAL 3  NOTE 036 VELOCITE 000 NOTE OFF"},
      {0xBD, 20, 3, "DECR 13  20 03 CONTROL CHANGE"},
      {0xBD, 20, 2, "INCR Canal 13  20 02 CONTROL CHANGE"},
      {0xBD, 5, 1, "RENVOI Canal 13  05 01 CONTROL CHANGE"},
      {0xBD, 12, 15, "PRESET 13  12 0F CONTROL CHANGE"},
      {0xBD, 0, 16, "APPEL_ANCHES 13  00 10 CONTROL CHANGE"},
      {0xBD, 4, 11, ""},   // transposition
      {0xBD, 0, 4, ""},    // store
      {0xBD, 0, 9, ""},    // shutdown
      {0xB9, 5, 0x10, "JEU 5  Valeur 10 Canal 09 CONTROL CHANGE"},
      {0xBE, 0, 12, "COMBINAISON 12"},
      {0xB2, 7, 0x7F, "JEU 7  Valeur 7F Canal 02 CONTROL CHANGE"},
      {0xC2, 5, 0, ""},
      {0xE0, 0, 64, ""},
      {0xF8, 0, 0, ""},
      {0x00, 0, 0, ""},
  };
  for (const auto& c : cases) {
    // The buffer starts filled, so the empty cases pass only if monitorText really writes an empty
    // string.
    char text[96] = "unchanged";
    monitorText(c.status, c.data1, c.data2, text, sizeof text);
    EXPECT_STREQ(text, c.text) << std::hex << int(c.status) << " " << int(c.data2);
  }
}

TEST(Monitor, OneLinePerPassIntoItsBoxInWindowFour) {
  MidiWorld w;
  Display& d = *w.hd.display;
  d.openWindow(kMonitorWindow, "MIDI INPUT MONITOR", 0, 0, 400, 100, kBlack);
  // Two messages are queued to show that one pass takes just one of them.
  w.io->monitorRing.put(0x90, 60, 100);
  w.io->monitorRing.put(0xC2, 5, 0);
  const platform::Canvas& box = w.hd.ws.canvas[kMonitorWindow];
  const platform::Rgb b = kColourTable[kBlue];
  const uint32_t blue = uint32_t{b.r} << 16 | uint32_t{b.g} << 8 | b.b;
  // Converts the display's own coordinates to canvas pixels, so the probes follow its scaling.
  auto at = [&](int x, int y) { return box.pixel(d.toPixelX(x), d.toPixelY(y)); };
  EXPECT_NE(at(198, 11), blue);

  w.service();
  EXPECT_FALSE(w.io->monitorRing.isEmpty());
  EXPECT_EQ(at(198, 11), blue);   // inside the box, right of the text
  EXPECT_NE(at(198, 35), blue);   // below it
  // Drawing in the monitor window must hand the current window back, or later drawing would land
  // in the wrong one.
  EXPECT_EQ(d.currentWindow, 0);
  w.service();   // the program change: a blank line, the box cleared all the same
  EXPECT_TRUE(w.io->monitorRing.isEmpty());
  EXPECT_EQ(at(5, 20), blue);
}

TEST(MonitorRing, KeepsWholeMessagesInOrderAndDropsNewOnesWhenFull) {
  MonitorRing ring;
  // The mask keeps the counter within a data byte's 7 bits, and the reading loop applies it too,
  // to check the order.
  for (unsigned i = 0; i < MonitorRing::kCapacity; ++i) ASSERT_TRUE(ring.put(0x90, i & 0x7F, 1));
  // A full ring refuses the new message and keeps the old ones, as the reading loop then confirms.
  EXPECT_FALSE(ring.put(0x80, 1, 2));
  uint8_t s, d1, d2;
  for (unsigned i = 0; i < MonitorRing::kCapacity; ++i) {
    ASSERT_TRUE(ring.take(s, d1, d2));
    EXPECT_EQ(s, 0x90);
    EXPECT_EQ(d1, i & 0x7F);
    EXPECT_EQ(d2, 1);
  }
  EXPECT_FALSE(ring.take(s, d1, d2));
  ASSERT_TRUE(ring.put(0xB9, 5, 0x10));
  ring.clear();
  EXPECT_TRUE(ring.isEmpty());
}
