// The organ description file through the whole loading sequence, as a
// restart loads it: the file, its pictures, the controller source, the
// combination file, the routing plan. Then one routing pass with every stop
// drawn and every key down, and one full redraw of the stop panel, so that
// whatever the file says reaches the tables and the screen.
#include <cstdio>
#include <memory>

#include "FuzzSupport.h"
#include "app/OrganLoading.h"
#include "gfx/Display.h"
#include "organ/Organ.h"
#include "organ/Routing.h"
#include "organ/ScreenRedraw.h"
#include "support/TestSupport.h"
#include "app/Console.h"

namespace {

void playEverything(Organ& o) {
  for (int b = 0; b < o.blockCount; ++b)
    for (int i = 0; i < o.stopBlocks[b].stopCount; ++i) o.stopBlocks[b].stops[i].stateByte = 1;
  resetInputKeys(o, true);
  routeKeys(o);
}

std::unique_ptr<HeadlessDisplay> gHeadless;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  endProcessThrows();
  enterOrganFolder("organ_file");
  gHeadless = std::make_unique<HeadlessDisplay>(2, 2560, 740);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each load starts as the first one: no combination file, no log to grow.
  std::remove("orgue.ORG");
  std::remove("registre.dat");
  writeInput("orgue.wri", data, size);
  resetDisplay(*gHeadless);
  auto organ = std::make_unique<Organ>();
  gOrgan = organ.get();
  try {
    loadOrgan(*organ, "orgue.wri");
    playEverything(*organ);
    gHeadless->display->panelRedraw = 3;
    screenRedraw(*organ, *gHeadless->display);
  } catch (const ProcessEnded&) {
    // A refused file: its box was shown, the console would have ended here.
  }
  gOrgan = nullptr;
  return 0;
}
