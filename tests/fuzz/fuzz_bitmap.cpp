// A picture file as the organ file names it: loaded at a place, drawn with
// its caption, and laid out three times on a stop block grid, then every stop
// drawn, on the demo organ's two screens of 2560 x 740 pixels.
#include "FuzzSupport.h"
#include "gfx/BitmapImage.h"
#include "gfx/Display.h"
#include "organ/Organ.h"
#include "organ/StopPanel.h"
#include "support/TestSupport.h"

namespace {
std::unique_ptr<HeadlessDisplay> gHeadless;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  endProcessThrows();
  enterOrganFolder("bitmap");
  gHeadless = std::make_unique<HeadlessDisplay>(2, 2560, 740);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  writeInput("image.bmp", data, size);
  try {
    BitmapImage image;
    image.setCaption("Montre 8");
    Display& d = *gHeadless->display;
    loadBitmap(d, image, "image.bmp", Rect{600, 0, 400, 0});
    drawImage(d, image);
    StopBlock block;
    block.columns = 2;
    Rect origin{330, 0, 75, 0};
    layoutStopBlock(d, block, 3, "image.bmp", "image.bmp", origin, 8, 16, 22);
    for (int i = 0; i < block.stopCount; ++i) {
      drawImage(d, block.stops[i].onImage);
      blitImage(d, block.stops[i].offImage);
    }
  } catch (const ProcessEnded&) {
  }
  return 0;
}
