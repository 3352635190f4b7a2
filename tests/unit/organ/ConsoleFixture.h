// A console built in memory: a headless Display, a simulated MIDI output
// that records what is sent, and a small organ whose stops, pistons, control
// buttons and key grids have tiny pictures of one colour each, placed so that
// no two controls overlap.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "midi/MidiIo.h"
#include "organ/Engine.h"
#include "organ/Organ.h"
#include "support/TestSupport.h"

// Picture colours, so a pixel tells which picture was drawn last.
constexpr uint32_t kOnColour = 0xFF8000;
constexpr uint32_t kOffColour = 0x004080;

class ConsoleTest : public ::testing::Test {
 protected:
  HeadlessDisplay hd;
  MidiIo io;
  std::unique_ptr<Organ> organ;
  std::unique_ptr<Engine> engine = std::make_unique<Engine>();

  ConsoleTest();
  ~ConsoleTest() override;

  Organ& o() { return *organ; }
  Display& d() { return *hd.display; }
  // Stop blocks of these sizes (the last one the couplers); stop i of block b
  // gets number 10 * b + i + 1 unless a test changes it.
  void build(const std::vector<int>& blockSizes);
  Stop& stop(int block, int index) { return o().stopBlocks[block].stops[index]; }

  // A press at (x, y) with the finger still down, as the main loop sees it.
  void pressAt(int x, int y);
  void press(const Rect& area);
  // The press as the main loop hands it to the handlers.
  Press pressed() const { return hd.display->press(); }
  // Every message sent so far as "B9 12 11", and forgetting them.
  std::vector<std::string> sent();
  void clearSent();
  // What the console's board asks by MIDI, as the engine carries it out.
  void board(RequestKind kind, int a = 0, int b = 0) {
    Request q;
    q.kind = kind;
    q.a = a;
    q.b = b;
    ASSERT_TRUE(postRequest(*engine, kFromMidi, q));
    drainRequests(*engine, o());
  }
  // 0x00RRGGBB of window w at logical (x, y).
  uint32_t pixelAt(int x, int y, int window = 0);
};

// A one-colour picture of w x h logical units at (left, top).
void makeImage(BitmapImage& image, int left, int top, int w, int h, uint32_t colour);
// A picture button: on and off pictures, its button area the picture's.
void makeButton(Stop& button, int left, int top, int w = 20, int h = 16);
