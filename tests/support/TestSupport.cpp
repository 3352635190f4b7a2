/*
 * Sets up the console's globals around a scripted window system, and handles scratch files byte
 * for byte. The new display goes into gDisplay before the console hooks and the relay bus are
 * connected; window 0 is then created and a paint event dispatched to it by hand.
 */
#include "support/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "app/Console.h"
#include "midifile/MidiRecorder.h"

HeadlessDisplay::HeadlessDisplay(int screens, int pixelWidth, int pixelHeight) {
  ws.startScripted(false);
  display = std::make_unique<Display>(&ws);
  display->screens = screens;
  display->pixelWidth = pixelWidth;
  display->pixelHeight = pixelHeight;
  gDisplay = display.get();
  // What window events and MIDI errors mean to the console, as main wires it.
  installConsoleHooks();
  connectRelayBus(bus);
  ws.createWindow(0, "test", 0, 0, pixelWidth, pixelHeight, platform::Rgb{0, 0, 0});
  display->window[0] = true;
  display->dispatch(platform::Event{platform::EventType::Paint, 0, 0, 0, 0});
  display->currentWindow = kMainWindow;
}

HeadlessDisplay::~HeadlessDisplay() {
  // Another fixture may have put its own display in gDisplay since, so the pointer is cleared only
  // while it still refers to this one.
  if (gDisplay == display.get()) gDisplay = nullptr;
  platform::closePort(bus.port);
}

std::string makeScratchDir(const std::string& name) {
  const char* base = std::getenv("ORGUE_TEST_TMP");
  // Tests run in parallel processes: each gets folders of its own.
  std::filesystem::path p = std::filesystem::path(base ? base : "/tmp/orgue-tests") /
                            (name + "." + std::to_string(::getpid()));
  // Process ids come round again, so a folder left under the same name by an earlier run is
  // emptied first.
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  return p.string();
}

void writeText(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
