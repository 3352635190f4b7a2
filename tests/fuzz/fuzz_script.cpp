// A headless script: read, then every command handed out as the runner does
// when the console waits for input, and the events it queues delivered to the
// window procedures. No window exists, so "snapshot" writes nothing.
#include "FuzzSupport.h"
#include "app/Console.h"
#include "app/Script.h"
#include "gfx/Display.h"
#include "platform/Windows.h"

namespace {
std::string gFolder;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  endProcessThrows();
  gFolder = enterOrganFolder("script");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  writeInput("script.txt", data, size);
  platform::WindowSystem ws;
  ws.startScripted(false);
  Display display(&ws);
  gDisplay = &display;
  attachScript(ws, display);
  try {
    if (loadScript("script.txt", gFolder)) {
      runScriptPreamble();
      platform::ScriptedBackend& s = ws.scripted;
      while (s.feedOnce()) {
        // A pass has run: releases of touches follow their presses.
        s.ready.insert(s.ready.end(), s.afterPass.begin(), s.afterPass.end());
        s.afterPass.clear();
        while (display.pumpMessage(false)) {
        }
      }
    }
  } catch (const ProcessEnded&) {
    // "quit" or "close 0": the main window closed.
  }
  gDisplay = nullptr;
  return 0;
}
