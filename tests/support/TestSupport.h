// Shared fixtures: a headless Display on the in-memory window backend, and
// scratch folders for files.
#pragma once
#include <memory>
#include <string>

#include "gfx/Display.h"
#include "organ/RelayBus.h"
#include "platform/Windows.h"

struct HeadlessDisplay {
  platform::WindowSystem ws;
  std::unique_ptr<Display> display;
  // The console's relay bus, connected to the loop as main's wiring does;
  // its port stays closed until a test opens it.
  RelayBus bus;
  // screens, pixelWidth, pixelHeight; opens window 0 without arrow pictures.
  HeadlessDisplay(int screens = 2, int pixelWidth = 2560, int pixelHeight = 740);
  ~HeadlessDisplay();
  platform::Canvas& main() { return ws.canvas[0]; }
};

// A fresh empty folder under the build tree; removed by the caller's choice.
std::string makeScratchDir(const std::string& name);
void writeText(const std::string& path, const std::string& bytes);
std::string readText(const std::string& path);
