// "Options.wri" at start-up: the screen settings, then what start-up does
// with them: the arrow pictures loaded under the new geometry, drawn, and
// pointer positions converted back to logical units.
#include <memory>

#include "FuzzSupport.h"
#include "config/OptionsFile.h"
#include "gfx/BitmapImage.h"
#include "gfx/Display.h"
#include "support/TestSupport.h"

namespace {
std::unique_ptr<HeadlessDisplay> gHeadless;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  endProcessThrows();
  enterOrganFolder("options_file");
  gHeadless = std::make_unique<HeadlessDisplay>(2, 2560, 740);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  writeInput("Options.wri", data, size);
  resetDisplay(*gHeadless);
  Display& d = *gHeadless->display;
  try {
    readOptionsFile(d);
    loadBitmap(d, d.arrowLeft, "flecheg.bmp", Rect{0, 0, 0, 0});
    blitImageAt(d, d.arrowLeft, 630, 470);
    int x = 0, y = 0;
    for (int p : {0, 1, 639, 65535}) {
      x += d.toLogicalX(p);
      y += d.toLogicalY(p);
    }
    (void)x;
    (void)y;
  } catch (const ProcessEnded&) {
  }
  return 0;
}
