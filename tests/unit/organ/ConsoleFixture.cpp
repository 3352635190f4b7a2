/*
 * Sets up the globals, the simulated MIDI port and the small organ that the console tests work on,
 * and turns presses, sent messages and pixels into simple values. The constructor connects display
 * clock, MIDI and organ; a test then calls build once, before it touches any control. Presses only
 * change the shared Display's pointer state, which the test hands to a handler through pressed().
 * What the handler did is read back with sent() and pixelAt().
 */
#include "ConsoleFixture.h"

#include <cstdio>
#include <cstring>

#include "organ/CombinationFile.h"
#include "platform/Midi.h"
#include "app/Console.h"

namespace {

// A caption's index is its key's place in the grid, and nameKey in KeypadTest.cpp relies on the
// same order. "OK" is 41: row 41 / 11 = 3, column 41 % 11 = 8.
const char* const kNameKeyCaptions[44] = {
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "DEL", "ESC", "A", "Z", "E",
    "R", "T", "Y", "U", "I", "O", "P", "Q", "S", "D", "F", "G", "H", "I", "J",
    "K", "L", "M", "MAJ", "W", "X", "C", "V", "B", "N", " ", "OK", "", ""};
const char* const kKeypadCaptions[12] = {"7", "8", "9", "4", "5", "6", "1", "2", "3", "0", "Sup", "OK"};

// A grid of picture keys in the top-left corner of an entry window.
void makeGrid(StopBlock& grid, int count, int columns, int w, int h, const char* const* captions) {
  grid.createStops(count);
  grid.columns = static_cast<uint8_t>(columns);
  for (int i = 0; i < count; ++i) {
    Stop& key = grid.stops[i];
    // Keys stand 2 units apart after a margin of 5. Keypad key 11, 30 x 20 in 3 columns, is in
    // column 2 and row 3, so its corner is at 5 + 64 = 69, 5 + 66 = 71.
    makeButton(key, 5 + (w + 2) * (i % columns), 5 + (h + 2) * (i / columns), w, h);
    key.onImage.setCaption(captions[i]);
    key.offImage.setCaption(captions[i]);
  }
  // Rect takes left, right, top, bottom. The row count rounds up, so a partly filled last row
  // still counts: 12 keys in 3 columns give (12 + 2) / 3 = 4 rows and a bottom of 93.
  grid.bounds = Rect{0, 5 + (w + 2) * columns, 0, 5 + (h + 2) * ((count + columns - 1) / columns)};
}

}  // namespace

void makeImage(BitmapImage& image, int left, int top, int w, int h, uint32_t colour) {
  const Display& d = *gDisplay;
  // Needs gDisplay to be set. Multiplying before dividing keeps the fraction: 20 units with 1280
  // pixels for 640 units on one screen make 40 pixels. The area below stays in logical units.
  image.pixelW = w * d.pixelWidth / d.logicalWidth / d.screens;
  image.pixelH = h * d.pixelHeight / d.logicalHeight;
  image.rgb.assign(static_cast<size_t>(image.pixelW) * image.pixelH, colour);
  image.width = w;
  image.height = h;
  image.area = Rect{left, left + w, top, top + h};
}

void makeButton(Stop& button, int left, int top, int w, int h) {
  makeImage(button.onImage, left, top, w, h, kOnColour);
  makeImage(button.offImage, left, top, w, h, kOffColour);
  // This is a copy, so moving a picture's area later does not move the place that reacts.
  button.buttonArea = button.onImage.area;
}

ConsoleTest::ConsoleTest() {
  // Waits inside handlers (button flashes) run on the virtual clock; nothing
  // else arrives unless a test sends it.
  hd.ws.scripted.feed = [this] {
    hd.ws.scripted.advance(1);
    return true;
  };
  io.midi.start(platform::MidiApi::Simulated);
  // The port list is filled before openOutput(0), which picks its first entry.
  io.midi.sim.outputs = {"Sampler"};
  io.midi.openOutput(0);
  io.outOpen = 1;
  gMidiIo = &io;
  organ = std::make_unique<Organ>();
  gOrgan = organ.get();
}

ConsoleTest::~ConsoleTest() {
  // The globals are cleared here because the organ and io they point to are destroyed right after
  // this body.
  gOrgan = nullptr;
  gMidiIo = nullptr;
  io.midi.stop();
}

void ConsoleTest::build(const std::vector<int>& blockSizes) {
  Organ& g = o();
  g.blockCount = static_cast<uint8_t>(blockSizes.size());
  g.stopBlocks.reset(new StopBlock[blockSizes.size()]);
  g.blockRenvoiButtons.reset(new Stop[blockSizes.size()]);
  makeImage(g.extensionOnImage, 0, 0, 8, 8, kOnColour);
  makeImage(g.extensionOffImage, 0, 0, 8, 8, kOffColour);
  for (size_t b = 0; b < blockSizes.size(); ++b) {
    StopBlock& blk = g.stopBlocks[b];
    blk.createStops(blockSizes[b]);
    blk.originX = 10;
    blk.originY = 60 + 45 * static_cast<int>(b);
    std::snprintf(blk.blockName, sizeof blk.blockName, "BLOC %zu", b);
    for (int i = 0; i < blk.stopCount; ++i) {
      Stop& s = blk.stops[i];
      makeButton(s, blk.originX + 30 * i, blk.originY, 25, 20);
      // Numbers stay distinct for up to 10 stops a block; an 11th in block 0 would get 11, the
      // number of block 1's first stop.
      s.stopNumber = 10 * static_cast<int>(b) + i + 1;
      const Rect& a = s.buttonArea;
      s.tBoxArea = Rect{a.left, a.left + 12, a.bottom, a.bottom + 7};
      for (int m = 0; m < kMaxExtensions; ++m)
        s.extensionAreas[m] = Rect{a.left + 8 * m, a.left + 8 * (m + 1), a.bottom, a.bottom + 8};
    }
    // The button sits in the gap above its block: for block 1 it spans 90 to 102, below block 0's
    // extension boxes, which end at 88.
    makeButton(g.blockRenvoiButtons[b], blk.originX + 80, blk.originY - 15, 20, 12);
  }
  // blockSizes must not be empty, or size() - 1 wraps around to a huge index.
  g.stopBlocks[blockSizes.size() - 1].isCouplerBlock = 'T';
  createCombinationMemory(g);

  g.pistonCount = 10;
  g.pistonBlock.createStops(10);
  for (int i = 0; i < 10; ++i) makeButton(g.pistonBlock.stops[i], 200 + 22 * i, 42, 20, 14);
  makeButton(g.enregButton, 20, 400);
  makeButton(g.envoiButton, 120, 400);
  makeButton(g.renvoiButton, 160, 400);
  makeButton(g.incrButton, 200, 400);
  makeButton(g.decrButton, 240, 400);
  makeButton(g.sensitifButton, 280, 400);
  makeButton(g.copyButton, 350, 0);
  makeButton(g.pasteButton, 400, 0);
  makeImage(g.tacetOnImage, 580, 0, 20, 16, kOnColour);
  makeImage(g.tacetOffImage, 580, 0, 20, 16, kOffColour);
  g.programButton.area = Rect{490, 530, 460, 480};
  g.programUpButton.area = Rect{530, 550, 460, 480};
  g.programDownButton.area = Rect{470, 490, 460, 480};

  g.pulse = std::make_unique<PulseGenerator>();
  g.pulse->periodSlider.area = Rect{150, 240, 440, 460};
  std::strcpy(g.pulse->periodSlider.title, "PERIODE CentiSecondes");
  g.pulse->ratioSlider.area = Rect{245, 350, 440, 460};
  std::strcpy(g.pulse->ratioSlider.title, "RATIO %");

  // These grids belong to windows of their own, so their coordinates may coincide with those of
  // console controls.
  makeGrid(g.numericKeypad, 12, 3, 30, 20, kKeypadCaptions);
  makeGrid(g.textKeyboard, 44, 11, 25, 18, kNameKeyCaptions);
}

void ConsoleTest::pressAt(int x, int y) {
  Display& d = *hd.display;
  d.pointerX = x;
  d.pointerY = y;
  // The button stays down until a test clears leftDown itself.
  d.leftDown = 1;
}

void ConsoleTest::press(const Rect& area) {
  pressAt((area.left + area.right) / 2, (area.top + area.bottom) / 2);
}

std::vector<std::string> ConsoleTest::sent() {
  std::vector<std::string> out;
  for (uint32_t m : io.midi.sim.sentOn(platform::kMainLane)) {
    char text[16];
    // The status is the low byte and the data bytes follow above it. A program change, 0xC0 on any
    // channel, has one data byte, so it prints two pairs; 0x0B01B9 prints as "B9 01 0B".
    if ((m & 0xF0) == 0xC0) {
      std::snprintf(text, sizeof text, "%02X %02X", m & 0xFF, (m >> 8) & 0xFF);
    } else {
      std::snprintf(text, sizeof text, "%02X %02X %02X", m & 0xFF, (m >> 8) & 0xFF, (m >> 16) & 0xFF);
    }
    out.push_back(text);
  }
  return out;
}

void ConsoleTest::clearSent() { io.midi.sim.clearSent(); }

uint32_t ConsoleTest::pixelAt(int x, int y, int window) {
  const Display& d = *hd.display;
  return hd.ws.canvas[window].pixel(d.toPixelX(x), d.toPixelY(y));
}
