#include <gtest/gtest.h>

#include "config/ConfigReader.h"
#include "config/OptionsFile.h"
#include "gfx/Display.h"

namespace {

struct ScreenCase {
  const char* text;
  int screens, width, height;
};

// Defaults 2 x 2560 x 740; a zero or absurd value keeps the previous one.
TEST(OptionsFile, ScreenLine) {
  const ScreenCase cases[] = {
      {"ECRANS 1 1920 1080", 1, 1920, 1080},
      {"ECRANS 2 3840 1080", 2, 3840, 1080},
      {"/ ECRANS 1 800 600\nECRANS 2 1 1", 1, 800, 600},  // first occurrence, even in a comment
      {"ECRANS 1 192000 1080", 1, 1920, 1080},           // five digits cut to four
      {"ECRANS 0 0 0", 2, 2560, 740},
      {"ECRANS A 1280 720", 2, 1280, 720},              // ten screens refused
      {"no screen line", 2, 2560, 740},
  };
  for (const auto& c : cases) {
    platform::WindowSystem ws;
    Display d(&ws);
    ConfigReader r;
    r.loadBytes(c.text);
    readScreenLine(r, d);
    EXPECT_EQ(d.screens, c.screens) << c.text;
    EXPECT_EQ(d.pixelWidth, c.width) << c.text;
    EXPECT_EQ(d.pixelHeight, c.height) << c.text;
  }
}

}  // namespace
