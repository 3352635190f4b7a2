// The virtual keyboards on a headless display drawn one pixel per logical
// unit, with a simulated MIDI output that records what is sent: the layout,
// the key bits, touches mapped to keys and latched, typed keys, the drawing
// of keys, the window and the release of held keys.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gfx/Display.h"
#include "midi/MidiIo.h"
#include "organ/Organ.h"
#include "platform/Midi.h"
#include "support/TestSupport.h"
#include "vkeys/VirtualKeyboards.h"
#include "app/Console.h"

using platform::Event;
using platform::EventType;

namespace {

uint32_t rgb(int colour) {
  const platform::Rgb& c = kColourTable[colour];
  return uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
}

struct VirtualKeyboardsTest : ::testing::Test {
  HeadlessDisplay hd{1, 640, 480};  // one pixel per logical unit
  Display& d = *hd.display;
  MidiIo io;
  std::unique_ptr<Organ> organ = std::make_unique<Organ>();
  Organ& o = *organ;

  VirtualKeyboardsTest() {
    hd.ws.scripted.feed = [this] {
      hd.ws.scripted.advance(1);
      return true;
    };
    io.midi.start(platform::MidiApi::Simulated);
    io.midi.sim.outputs = {"Sampler"};
    io.midi.openOutput(0);
    io.outOpen = 1;
    gMidiIo = &io;
    gOrgan = &o;
    gVirtualKeys = VirtualKeys{};
    o.keyboardCount = 4;
    layoutVirtualKeyboards(o);
    d.openWindow(kVirtualKeyboardWindow, "CLAVIERS VIRTUELS", 0, 0, 640, 480, kGreen);
    d.currentWindow = kVirtualKeyboardWindow;
    o.virtualKeyboardMode = 1;
  }
  ~VirtualKeyboardsTest() override {
    gOrgan = nullptr;
    gMidiIo = nullptr;
    io.midi.stop();
  }

  // Every message sent since the last call, as "90 24 64".
  std::vector<std::string> sent() {
    std::vector<std::string> out;
    for (uint32_t m : io.midi.sim.sentOn(platform::kMainLane)) {
      char text[16];
      std::snprintf(text, sizeof text, "%02X %02X %02X", m & 0xFF, (m >> 8) & 0xFF, (m >> 16) & 0xFF);
      out.push_back(text);
    }
    io.midi.sim.clearSent();
    return out;
  }
  // A touch in window 1 with the finger already lifted.
  void touch(int x, int y) {
    d.leftDown = 0;
    touchVirtualKeyboards(o, d, Press{kVirtualKeyboardWindow, x, y});
  }
  void type(const std::string& keys) {
    for (char c : keys) typedVirtualKey(o, d, c);
  }
  uint64_t keysDown(int keyboard) { return ~playedKeys(o, keyboard); }
  uint32_t pixel(int x, int y) { return hd.ws.canvas[1].pixel(x, y); }
};

TEST(VirtualKeyboardLayout, ManualsStackUpwardsAndThePedalboardLiesBelow) {
  HeadlessDisplay hd;
  const struct {
    int count;
    std::vector<int> ys;
  } cases[] = {
      {1, {47}},
      {2, {37, 84}},
      {3, {74, 37, 121}},
      {4, {111, 74, 37, 158}},
      {8, {259, 222, 185, 148, 111, 74, 37, 306}},
  };
  for (const auto& c : cases) {
    Organ o;
    o.keyboardCount = c.count;
    layoutVirtualKeyboards(o);
    for (int i = 0; i < c.count; ++i) {
      EXPECT_EQ(o.virtualKeyboardOrigins[i].left, 60);
      EXPECT_EQ(o.virtualKeyboardOrigins[i].top, c.ys[i]) << c.count << " keyboards, keyboard " << i;
    }
    // The touched note stands below the pedalboard's keys.
    EXPECT_GT(o.touchedNoteButton.area.top, c.ys.back() + 30);
  }
}

TEST(VirtualKeyBits, KeysOutsideTheKeyboardAreRefused) {
  std::atomic<uint64_t> mask{kAllReleased};
  EXPECT_EQ(setKeyBit(mask, 0, 0), 0);
  EXPECT_EQ(setKeyBit(mask, 63, 0), 0);
  EXPECT_EQ(mask.load(), kAllReleased & ~1ull & ~(1ull << 63));
  EXPECT_EQ(testKeyBit(mask, 0), 0);
  EXPECT_EQ(testKeyBit(mask, 63), 0);
  EXPECT_EQ(testKeyBit(mask, 32), 1);
  // Any value but 1 clears; 1 sets.
  EXPECT_EQ(setKeyBit(mask, 32, 7), 0);
  EXPECT_EQ(testKeyBit(mask, 32), 0);
  EXPECT_EQ(setKeyBit(mask, 32, 1), 0);
  EXPECT_EQ(testKeyBit(mask, 32), 1);
  const uint64_t before = mask.load();
  for (int key : {-1, 64, 100}) {
    EXPECT_EQ(setKeyBit(mask, key, 0), -1) << key;
    EXPECT_EQ(testKeyBit(before, key), -1) << key;
  }
  EXPECT_EQ(mask.load(), before);
}

// Keyboard 0 of four lies at (60, 111): slot s of the second octave starts
// at x = 60 + 63 + 9 s; the black keys end 18 below the top.
TEST_F(VirtualKeyboardsTest, SlotsReadNaturalsBelowAndSharpsAmongTheBlackKeys) {
  const int lower[7] = {12, 14, 16, 17, 19, 21, 23};
  const int upper[7] = {12, 13, 15, 18, 18, 20, 22};
  for (int s = 0; s < 7; ++s) {
    const int x = 60 + 63 + 9 * s + 4;
    touch(x, 111 + 25);
    EXPECT_EQ(gVirtualKeys.cursorNote, lower[s]) << "lower part, slot " << s;
    touch(x, 111 + 25);  // and up again
    touch(x, 111 + 10);
    EXPECT_EQ(gVirtualKeys.cursorNote, upper[s]) << "upper part, slot " << s;
    touch(x, 111 + 10);
  }
  EXPECT_EQ(keysDown(0), 0u);
  // The last point of the upper part still on the black keys, the first below them.
  touch(60 + 2 * 9, 111 + 18);
  EXPECT_EQ(gVirtualKeys.cursorNote, 3);
  touch(60 + 2 * 9, 111 + 19);
  EXPECT_EQ(gVirtualKeys.cursorNote, 4);
}

TEST_F(VirtualKeyboardsTest, ATouchLatchesTheKeyAndSendsItsNoteOnTheKeyboardsChannel) {
  // Key 0 of keyboard 2 (the top manual, at y 37): MIDI note 36 on channel 2.
  touch(64, 37 + 25);
  EXPECT_EQ(keysDown(2), 1u);
  EXPECT_EQ(o.touchedKeyboard, 2);
  EXPECT_EQ(gVirtualKeys.latched[2], 1u);
  EXPECT_EQ(sent(), (std::vector<std::string>{"92 24 64"}));
  EXPECT_EQ(o.touchedNoteButton.labelText(), " 1 C");
  // Key 63, the D# of the sixth octave: MIDI note 99, on the pedalboard.
  touch(60 + 37 * 9 + 4, 158 + 10);
  EXPECT_EQ(keysDown(3), 1ull << 63);
  EXPECT_EQ(sent(), (std::vector<std::string>{"93 63 64"}));
  EXPECT_EQ(o.touchedNoteButton.labelText(), "64 D#");
  // The next touch lets each go.
  touch(64, 37 + 25);
  touch(60 + 37 * 9 + 4, 158 + 10);
  EXPECT_EQ(keysDown(2), 0u);
  EXPECT_EQ(keysDown(3), 0u);
  EXPECT_EQ(gVirtualKeys.latched[2] | gVirtualKeys.latched[3], 0u);
  EXPECT_EQ(sent(), (std::vector<std::string>{"82 24 00", "83 63 00"}));
}

TEST_F(VirtualKeyboardsTest, EdgesAndTheEndBeyondTheLastKeyPlayNothing) {
  const struct {
    int x, y;
  } ignored[] = {
      {60, 111 + 25},       // left edge
      {64, 111},            // top edge
      {60 + 384, 111 + 25}, // right edge
      {64, 111 + 30},       // bottom edge
      {60 + 383, 111 + 25}, // slot 42: key 72, beyond the keyboard
      {30, 111 + 25},       // left of the keyboard, under its title
  };
  for (const auto& p : ignored) touch(p.x, p.y);
  EXPECT_TRUE(sent().empty());
  for (int k = 0; k < 4; ++k) EXPECT_EQ(keysDown(k), 0u) << k;
}

TEST_F(VirtualKeyboardsTest, TheTouchReturnsWhenTheFingerIsLifted) {
  d.leftDown = 1;
  // A scripted touch: the release comes one pass after the press.
  hd.ws.scripted.afterPass.push_back(Event{EventType::LeftUp, 1, 64, 136, 0});
  touchVirtualKeyboards(o, d, Press{kVirtualKeyboardWindow, 64, 136});
  EXPECT_EQ(d.leftDown, 0);
  EXPECT_EQ(keysDown(0), 1u);
}

// Typed characters from a given cursor, keyboard and step, with the messages
// they send and where they leave the cursor and the keys.
TEST_F(VirtualKeyboardsTest, TypedKeysMoveAndPlayTheCursorNote) {
  const struct {
    const char* name;
    int cursor, keyboard, step;
    std::string keys;
    std::vector<std::string> messages;
    int cursorAfter, keyboardAfter;
    uint64_t downAfter;  // keys down on keyboardAfter
  } cases[] = {
      {"up by one", 0, 0, 1, "+", {"80 24 00", "90 25 64"}, 1, 0, 1ull << 1},
      {"up and down, & and (", 5, 1, 1, "&(", {"81 29 00", "91 2A 64", "81 2A 00", "91 29 64"}, 5, 1, 1ull << 5},
      {"step 2", 10, 0, 1, "2+-", {"80 2E 00", "90 30 64", "80 30 00", "90 2E 64"}, 10, 0, 1ull << 10},
      {"step 1 again", 10, 0, 2, "1+", {"80 2E 00", "90 2F 64"}, 11, 0, 1ull << 11},
      {"not below key 0", 1, 0, 2, "-", {}, 1, 0, 0},
      {"beyond key 63 and back", 62, 0, 2, "+-", {"80 62 00", "80 64 00", "90 62 64"}, 62, 0, 1ull << 62},
      {"no higher than 64", 63, 0, 1, "+", {"80 63 00", "90 63 64"}, 63, 0, 1ull << 63},
      {"space lets go, then holds twice", 7, 0, 1, " ", {"80 2B 00"}, 7, 0, 0},
      {"space twice", 7, 0, 1, "  ", {"80 2B 00", "90 2B 64", "90 2B 64"}, 7, 0, 1ull << 7},
      {"next keyboard", 3, 0, 1, "!", {"91 27 64"}, 3, 1, 1ull << 3},
      {"none after the last", 3, 3, 1, "!", {}, 3, 3, 0},
      {"previous keyboard, none before the first", 3, 0, 1, "\"", {"90 27 64"}, 3, 0, 1ull << 3},
      {"the key held is ended on the way", 3, 0, 1, "+!", {"80 27 00", "90 28 64", "80 28 00", "91 28 64"}, 4, 1,
       1ull << 4},
      {"other characters do nothing", 3, 0, 1, "azV\r", {}, 3, 0, 0},
  };
  for (const auto& c : cases) {
    releaseAllKeys(o);
    gVirtualKeys = VirtualKeys{};
    gVirtualKeys.cursorNote = c.cursor;
    gVirtualKeys.noteStep = c.step;
    o.touchedKeyboard = c.keyboard;
    sent();
    type(c.keys);
    EXPECT_EQ(sent(), c.messages) << c.name;
    EXPECT_EQ(gVirtualKeys.cursorNote, c.cursorAfter) << c.name;
    EXPECT_EQ(o.touchedKeyboard, c.keyboardAfter) << c.name;
    EXPECT_EQ(keysDown(c.keyboardAfter), c.downAfter) << c.name;
    for (int k = 0; k < 4; ++k) {
      if (k == c.keyboardAfter) continue;
      EXPECT_EQ(keysDown(k), 0u) << c.name << ", keyboard " << k;
    }
  }
}

TEST_F(VirtualKeyboardsTest, TypedMovesGoOnFromTheLastTouchedKey) {
  touch(60 + 9 + 4, 111 + 25);  // D of keyboard 0
  type("+");
  EXPECT_EQ(sent(), (std::vector<std::string>{"90 26 64", "80 26 00", "90 27 64"}));
  EXPECT_EQ(o.touchedNoteButton.labelText(), " 4 D#");
}

// One key of each outline and a black key, drawn alone at (60, 111). Key 0
// (C) spans x 60-69 with its top part to 66; key 2 (D) spans 69-78 with its
// top part 72-75; key 4 (E) spans 76-85, 2 units left, with its top part
// from 79; C# covers 65-70 down to 129. The top part ends 18 below the top.
TEST_F(VirtualKeyboardsTest, KeysAreDrawnWithTheirOutlines) {
  const uint32_t white = rgb(kWhite), green = rgb(kGreen), black = rgb(kBlack), red = rgb(kRed);
  drawKey(d, 60, 111, 0, kWhite);
  drawKey(d, 60, 111, 2, kWhite);
  drawKey(d, 60, 111, 4, kWhite);
  const struct {
    int x, y;
    uint32_t colour;
    const char* what;
  } probes[] = {
      {62, 115, white, "C top"},          {68, 115, green, "C notch"},       {68, 135, white, "C bottom right"},
      {73, 115, white, "D top"},          {70, 115, green, "D left notch"},  {77, 115, green, "D right notch"},
      {70, 135, white, "D bottom"},       {82, 115, white, "E top"},         {78, 115, green, "E notch"},
      {80, 115, white, "E top, moved left"}, {86, 135, green, "after E, moved left"},
  };
  for (const auto& p : probes) EXPECT_EQ(pixel(p.x, p.y), p.colour) << p.what;
  // Outlines in pen 8 on the left edges.
  EXPECT_EQ(pixel(60, 135), rgb(kDarkSlateGrey));
  // The black key over the C, in its colour, then held in red.
  drawKey(d, 60, 111, 1, kBlack);
  EXPECT_EQ(pixel(67, 120), black);
  EXPECT_EQ(pixel(67, 131), white);  // below the black key, the C
  drawKey(d, 60, 111, 1, kRed);
  EXPECT_EQ(pixel(67, 120), red);
  drawKey(d, 60, 111, 0, kRed);
  EXPECT_EQ(pixel(62, 135), red);
  // One key number an octave, in the C's lower part: black ink there, and
  // none above the keys, where the keyboard above stands.
  auto inkIn = [&](int x0, int x1, int y0, int y1) {
    bool ink = false;
    for (int x = x0; x < x1; ++x)
      for (int y = y0; y < y1; ++y) {
        const uint32_t p = pixel(x, y);
        // Text is smoothed: any dark pixel that is no key's or outline's.
        ink = ink || (p != red && p != white && p != green && p != rgb(kDarkSlateGrey) &&
                      ((p >> 16 & 255) + (p >> 8 & 255) + (p & 255)) < 300);
      }
    return ink;
  };
  EXPECT_TRUE(inkIn(60, 70, 130, 141));
  EXPECT_FALSE(inkIn(60, 90, 96, 111));
  // Keys outside the keyboard draw nothing.
  const uint32_t before = pixel(40, 120);
  drawKey(d, 60, 111, -1, kRed);
  drawKey(d, 60, 111, 64, kRed);
  drawKey(d, 0, 111, 64, kRed);
  EXPECT_EQ(pixel(40, 120), before);
}

TEST_F(VirtualKeyboardsTest, TouchingAHeldKeyRedrawsItInItsNaturalColour) {
  touch(60 + 4, 111 + 10);  // C: upper part of slot 0
  EXPECT_EQ(pixel(62, 115), rgb(kRed));
  touch(60 + 4, 111 + 10);
  EXPECT_EQ(pixel(62, 115), rgb(kWhite));
  touch(60 + 9 + 4, 111 + 10);  // C# (upper part of slot 1)
  EXPECT_EQ(pixel(67, 115), rgb(kRed));
  touch(60 + 9 + 4, 111 + 10);
  EXPECT_EQ(pixel(67, 115), rgb(kBlack));
}

TEST_F(VirtualKeyboardsTest, HeldKeysAreLetGoWithTheirNoteOffs) {
  touch(64, 111 + 25);             // key 0 of keyboard 0
  touch(60 + 2 * 9 + 4, 158 + 25); // key 4 of the pedalboard
  typedVirtualKey(o, d, '+');         // key 5 of the pedalboard instead
  // A key held by the real keyboard is not the screen's to let go.
  o.heldKeys[kKeysConsole][1].fetch_and(~(1ull << 9));
  sent();
  releaseVirtualKeys(o);
  EXPECT_EQ(sent(), (std::vector<std::string>{"80 24 00", "83 29 00"}));
  EXPECT_EQ(keysDown(0), 0u);
  EXPECT_EQ(keysDown(3), 0u);
  EXPECT_EQ(keysDown(1), 1ull << 9);
  releaseVirtualKeys(o);
  EXPECT_TRUE(sent().empty());
}

TEST_F(VirtualKeyboardsTest, TheWindowHoldsEveryKeyboardAndIsDrawnAfresh) {
  for (int n = 1; n <= kKeyboardSlots; ++n) {
    HeadlessDisplay screen{2, 2560, 740};
    o.keyboardCount = n;
    layoutVirtualKeyboards(o);
    // The keyboard mode button asks for 520 x 250, whatever the organ.
    openVirtualKeyboardWindow(o, *screen.display, "CLAVIER VIRTUEL", 520, 250);
    const Display& s = *screen.display;
    const platform::Canvas& surface = screen.ws.canvas[1];
    const Rect& label = o.touchedNoteButton.area;
    EXPECT_GE(surface.height(), s.toPixelY(label.bottom)) << n << " keyboards";
    EXPECT_GE(surface.height(), s.toPixelY(o.virtualKeyboardOrigins[n - 1].top + 30)) << n << " keyboards";
    EXPECT_GE(surface.width(), s.toPixelX(60 + 384)) << n << " keyboards";
    for (int k = 0; k < n; ++k) EXPECT_NE(o.drawnKeys[k], playedKeys(o, k)) << k;
  }
}

}  // namespace
