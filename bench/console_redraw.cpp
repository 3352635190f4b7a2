// The console screen of a large organ, 8 blocks of 40 stops, on a 2560 x 740
// surface with the in-memory window backend: a full panel redraw (every stop
// picture with its caption and number, the pistons and controls), and a
// combination recall followed by the announcement of every stop on the
// simulated MIDI output.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "gfx/Display.h"
#include "midi/MidiIo.h"
#include "organ/CombinationFile.h"
#include "organ/Combinations.h"
#include "organ/Organ.h"
#include "organ/ScreenRedraw.h"
#include "organ/StopPanel.h"
#include "platform/Midi.h"
#include "support/TestSupport.h"
#include "app/Console.h"

namespace {

// Each block needs ten columns of 28 + 2 units, 300 in all, and four rows of 40 + 5, 180 in all,
// so it fits the 320 by 200 step between block origins. Larger stops or more columns would make
// neighbouring blocks overlap.
constexpr int kBlocks = 8;
constexpr int kStopsPerBlock = 40;
constexpr int kColumns = 10;
constexpr int kStopW = 28, kStopH = 40;

// Reads gDisplay, which must therefore be set before any picture is made. The logical stop size is
// scaled to pixels of one screen, hence the division by the screen count, and each integer
// division drops its remainder. The one flat colour fills exactly pixelW * pixelH entries.
void makePicture(BitmapImage& img, const Rect& area, uint32_t colour, const char* caption) {
  const Display& d = *gDisplay;
  img.pixelW = kStopW * d.pixelWidth / d.logicalWidth / d.screens;
  img.pixelH = kStopH * d.pixelHeight / d.logicalHeight;
  img.rgb.assign(static_cast<size_t>(img.pixelW) * img.pixelH, colour);
  img.width = kStopW;
  img.height = kStopH;
  img.area = area;
  img.colour = 0;
  img.setCaption(caption);
}

// Four blocks across the two screens, two rows of blocks; ten stops a row.
std::unique_ptr<Organ> largeOrgan() {
  auto o = std::make_unique<Organ>();
  o->blockCount = kBlocks;
  o->stopBlocks.reset(new StopBlock[kBlocks]);
  o->blockRenvoiButtons.reset(new Stop[kBlocks]);
  for (int b = 0; b < kBlocks; ++b) {
    StopBlock& blk = o->stopBlocks[b];
    blk.createStops(kStopsPerBlock);
    // Block 5, for instance, lands in the second column of the second row: x = 1 * 320 + 10 = 330,
    // y = 1 * 200 + 60 = 260.
    blk.originX = (b % 4) * 320 + 10;
    blk.originY = (b / 4) * 200 + 60;
    std::snprintf(blk.blockName, sizeof blk.blockName, "CLAVIER %d", b);
    for (int i = 0; i < kStopsPerBlock; ++i) {
      Stop& s = blk.stops[i];
      // Stop index 13 of block 0 is in column 3 of row 1: left = 10 + 30 * 3 = 100, top = 60 + 45
      // * 1 = 105.
      const int left = blk.originX + (kStopW + 2) * (i % kColumns);
      const int top = blk.originY + (kStopH + 5) * (i / kColumns);
      s.buttonArea = Rect{left, left + kStopW, top, top + kStopH};
      s.stopNumber = i + 1;
      // Indexes 0, 8, 16, 24 and 32 get two extensions, so five stops of a block also have
      // extension areas under their picture.
      s.extCount = i % 8 == 0 ? 2 : 0;
      char name[32];
      std::snprintf(name, sizeof name, "Jeu %d", i + 1);
      makePicture(s.onImage, s.buttonArea, 0xC0A060, name);
      makePicture(s.offImage, s.buttonArea, 0x604020, name);
      for (int m = 0; m < s.extCount; ++m)
        s.extensionAreas[m] = Rect{left + 8 * m, left + 8 * m + 8, top + kStopH, top + kStopH + 6};
    }
    Rect cancel{blk.originX + 80, blk.originX + 100, blk.originY - 15, blk.originY - 4};
    makePicture(o->blockRenvoiButtons[b].onImage, cancel, 0xFF0000, "");
    makePicture(o->blockRenvoiButtons[b].offImage, cancel, 0x800000, "");
  }
  // One pair of extension pictures serves the whole organ, so it has an empty area; the places are
  // in each stop's extensionAreas.
  makePicture(o->extensionOnImage, Rect{}, 0xFFFF00, "");
  makePicture(o->extensionOffImage, Rect{}, 0x404000, "");
  o->pistonBlock.createStops(10);
  for (int i = 0; i < 10; ++i) {
    Stop& p = o->pistonBlock.stops[i];
    p.buttonArea = Rect{40 + 43 * i, 80 + 43 * i, 440, 460};
    makePicture(p.onImage, p.buttonArea, 0xFF4040, "");
    makePicture(p.offImage, p.buttonArea, 0x402020, "");
  }
  o->pulse = std::make_unique<PulseGenerator>();
  o->pulse->periodSlider.area = Rect{150, 240, 440, 460};
  o->pulse->ratioSlider.area = Rect{245, 350, 440, 460};
  createCombinationMemory(*o);
  return o;
}

// Member order matters: the display is built first, since the constructor's largeOrgan() needs it
// for picture sizes, and is destroyed last, after the organ and the MIDI side.
struct Console {
  HeadlessDisplay hd{2, 2560, 740};
  MidiIo io;
  std::unique_ptr<Organ> organ;
  Console() {
    io.midi.start(platform::MidiApi::Simulated);
    // The output list is filled before index 0 is opened. The port is opened directly on io.midi,
    // so outOpen is set by hand.
    io.midi.sim.outputs = {"Sampler"};
    io.midi.openOutput(0);
    io.outOpen = 1;
    gMidiIo = &io;
    organ = largeOrgan();
    gOrgan = organ.get();
  }
  ~Console() {
    // The globals are cleared while the objects they point to still exist; the members are
    // destroyed only after this body.
    gOrgan = nullptr;
    gMidiIo = nullptr;
    io.midi.stop();
  }
};

void BM_FullPanelRedraw(benchmark::State& state) {
  Console c;
  Display& d = *c.hd.display;
  // Draws 14 stops of each block's 40, so that a redraw mixes on and off pictures.
  for (int b = 0; b < kBlocks; ++b)
    for (int i = 0; i < kStopsPerBlock; i += 3) c.organ->stopBlocks[b].stops[i].stateByte = 1;
  for (auto _ : state) {
    // Requested anew in every iteration, so that each timed pass starts from the same redraw
    // request.
    d.panelRedraw = 3;
    screenRedraw(*c.organ, d);
    d.present();
  }
  state.SetItemsProcessed(state.iterations() * kBlocks * kStopsPerBlock);
}
BENCHMARK(BM_FullPanelRedraw)->Unit(benchmark::kMillisecond);

void BM_RecallAndSendAllStops(benchmark::State& state) {
  Console c;
  Organ& o = *c.organ;
  for (int b = 0; b < kBlocks; ++b)
    for (int i = 0; i < kStopsPerBlock; i += 2) o.stopBlocks[b].stops[i].stateByte = 1;
  // Stores the pattern just set, every second stop drawn, as combination 1 before timing starts.
  storeCombination(o, 1);
  int n = 0;
  for (auto _ : state) {
    // n alternates 1, 0, 1, 0, so consecutive iterations never recall the same combination.
    recallCombination(o, n ^= 1);
    sendAllStops(o);
    // Emptying the record of sent messages keeps it from growing over the run, and the pause keeps
    // that work out of the measured time.
    state.PauseTiming();
    c.io.midi.sim.clearSent();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kBlocks * kStopsPerBlock);
}
BENCHMARK(BM_RecallAndSendAllStops)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
