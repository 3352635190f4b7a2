// A redraw the size of a full stop panel on a 2560 x 740 surface: about 120
// picture blits with captions and 40 buttons, on the in-memory window backend
// (the same Cairo drawing as on screen, without the upload).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "gfx/BitmapImage.h"
#include "gfx/Button.h"
#include "gfx/Display.h"
#include "support/TestSupport.h"

namespace {

constexpr int kPictures = 120;
constexpr int kButtons = 40;

// A drawknob-sized picture: 50 x 40 logical units on this surface.
BitmapImage makePicture(int i) {
  BitmapImage img;
  img.pixelW = 100;
  img.pixelH = 62;
  img.rgb.assign(static_cast<size_t>(img.pixelW) * img.pixelH, 0x8B4513u + static_cast<uint32_t>(i));
  img.width = 50;
  img.height = 40;
  int col = i % 24, row = i / 24;
  img.area = Rect{col * 53, col * 53 + 50, 60 + row * 80, 100 + row * 80};
  std::snprintf(img.caption, sizeof img.caption, "Bourdon %d", i);
  return img;
}

void BM_FullPanelRedraw(benchmark::State& state) {
  HeadlessDisplay h(2, 2560, 740);
  Display& d = *h.display;
  std::vector<BitmapImage> pictures;
  for (int i = 0; i < kPictures; ++i) pictures.push_back(makePicture(i));
  std::vector<Button> buttons(kButtons);
  for (int i = 0; i < kButtons; ++i) {
    buttons[i].area = Rect{i * 32, i * 32 + 30, 440, 470};
    buttons[i].setLabel(std::to_string(i + 1));
  }
  for (auto _ : state) {
    d.clearMain();
    for (const auto& p : pictures) drawImage(d, p);
    for (auto& b : buttons) drawButton(d, b);
    d.present();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FullPanelRedraw)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
