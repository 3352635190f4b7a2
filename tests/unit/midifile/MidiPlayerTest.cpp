// The player on hand-made files with the virtual clock: what it sends and
// when, note-offs of the file ending their notes, a touch on the slider
// changing the speed, a touch elsewhere stopping the piece with every
// sounding note released.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "SmfBuilder.h"
#include "gfx/Display.h"
#include "midifile/MidiPlayer.h"
#include "support/TestSupport.h"

namespace {

using platform::Event;
using platform::EventType;

// What the player sent: "time status note velocity".
std::vector<std::string> gSent;
platform::WindowSystem* gWs = nullptr;

void logSend(const char* kind, int note, int velocity, int channel) {
  char line[64];
  std::snprintf(line, sizeof line, "%llu %s%d %d %d", static_cast<unsigned long long>(gWs->nowMs()), kind, channel,
                note, velocity);
  gSent.push_back(line);
}
void sinkOn(int note, int velocity, int channel) { logSend("on", note, velocity, channel); }
void sinkOff(int note, int velocity, int channel) { logSend("off", note, velocity, channel); }

struct MidiPlayerRun : ::testing::Test {
  HeadlessDisplay h{1, 640, 480};
  std::string dir = makeScratchDir("player");
  MidiPlayer player;
  // The finger, as a script drives it: waits in virtual ms and touches
  // (logical x, y in window 7), handed out when the player waits for input.
  struct Action { int wait; int x, y; };
  std::vector<Action> actions;
  size_t next = 0;

  void SetUp() override {
    gWs = &h.ws;
    gSent.clear();
    player.output.noteOn = sinkOn;
    player.output.noteOff = sinkOff;
    h.ws.scripted.feed = [this] {
      auto& s = h.ws.scripted;
      if (next >= actions.size()) {
        s.waitRemaining += 1 << 20;
        return true;
      }
      const Action& a = actions[next++];
      if (a.wait > 0) {
        s.waitRemaining += a.wait;
      } else {
        s.ready.push_back(Event{EventType::LeftDown, kPlayerWindow, a.x, a.y, 0});
        s.afterPass.push_back(Event{EventType::LeftUp, kPlayerWindow, a.x, a.y, 0});
      }
      return true;
    };
    h.display->openWindow(kPlayerWindow, "MIDI PLAYER", 0, 200, 700, 400, 0);
  }
  void touchAt(uint64_t ms, int x, int y) {
    actions.push_back(Action{static_cast<int>(ms - h.ws.nowMs()), 0, 0});
    actions.push_back(Action{0, x, y});
  }

  int play(const std::string& bytes) {
    writeText(dir + "/f.mid", bytes);
    player.setUpPanel(*h.display);
    player.tables.collect((dir + "/f.mid").c_str(), (dir + "/midiout.evt").c_str());
    player.tables.merge();
    player.showPanel(*h.display);
    return player.play(*h.display);
  }
};

TEST_F(MidiPlayerRun, NoteOffsOfTheFileEndTheirNotes) {
  SmfTrack conductor, one, two;
  conductor.end();
  one.on(0, 5, 60).off(48, 5, 60).on(0, 5, 64).off(96, 5, 64).end();
  two.on(48, 9, 48).ev(48, {0x99, 48, 0}).end();
  EXPECT_EQ(play(smfFile(1, {conductor, one, two})), 0);
  // Track 1 on channel 0, track 2 on channel 1, whatever the file's channels;
  // 48 ticks at the first speed are 480 ms.
  EXPECT_EQ(gSent, (std::vector<std::string>{"0 on0 60 100", "480 off0 60 100", "480 on0 64 100", "480 on1 48 100",
                                             "960 off1 48 100", "1440 off0 64 100"}));
}

TEST_F(MidiPlayerRun, AStopMidFileReleasesEverySoundingNote) {
  SmfTrack t0;
  t0.on(0, 0, 36).on(0, 0, 40).on(100, 0, 40, 0).on(0, 0, 43).on(100, 0, 50);
  t0.on(100, 0, 36, 0).on(0, 0, 43, 0).on(0, 0, 50, 0).end();
  touchAt(1500, 300, 300);   // below the slider, in the roll
  actions.push_back(Action{100, 0, 0});
  actions.push_back(Action{0, 300, 300});  // the banner's touch
  EXPECT_EQ(play(smfFile(0, {t0})), kPlayerStopped);
  // The touch during the wait after the second chord ends that wait: the
  // notes still sounding are released at once, before anything else is sent.
  EXPECT_EQ(gSent, (std::vector<std::string>{"0 on0 36 100", "0 on0 40 100", "1000 off0 40 100", "1000 on0 43 100",
                                             "1500 off0 36 100", "1500 off0 43 100"}));
  EXPECT_EQ(player.sounding.count, 0);
}

TEST_F(MidiPlayerRun, ThePieceEndsWithNothingSounding) {
  SmfTrack t0;
  t0.on(0, 0, 50).on(10, 0, 52).end();   // two notes that never end
  EXPECT_EQ(play(smfFile(0, {t0})), 0);
  EXPECT_EQ(gSent, (std::vector<std::string>{"0 on0 50 100", "100 on0 52 100", "100 off0 50 100", "100 off0 52 100"}));
}

TEST_F(MidiPlayerRun, TheSliderSetsTheSpeedAndItsLabel) {
  SmfTrack t0;
  for (int i = 0; i < 6; ++i) t0.on(i ? 100 : 0, 0, 60 + i);
  t0.end();
  touchAt(500, 500, 20);   // value 0, held at 1: 19.9 ms a tick
  actions.push_back(Action{3000, 0, 0});
  actions.push_back(Action{0, 549, 20});  // at 3500, value 97: 10.3 ms a tick
  EXPECT_EQ(play(smfFile(0, {t0})), 0);
  // A touch is seen when the wait it came in ends, and the new speed counts
  // from there: 1000 at the first speed, then 1990 ms a gap (the touch at
  // 3500 comes in the third gap), then 1030.
  EXPECT_EQ(gSent[1], "1000 on0 61 100");
  EXPECT_EQ(gSent[2], "2990 on0 62 100");
  EXPECT_EQ(gSent[3], "4980 on0 63 100");
  EXPECT_EQ(gSent[4], "6010 on0 64 100");
  EXPECT_EQ(gSent[5], "7040 on0 65 100");
  EXPECT_EQ(player.speedButton.labelText(), "1.03");
  EXPECT_DOUBLE_EQ(player.msPerTick, 10.3);
}

TEST_F(MidiPlayerRun, DotsOfTwoTracksOnOneNoteBothShow) {
  SmfTrack conductor, one, two;
  conductor.end();
  one.on(0, 0, 60).off(48, 0, 60).end();
  two.on(0, 1, 60).off(48, 1, 60).end();
  EXPECT_EQ(play(smfFile(1, {conductor, one, two})), 0);
  // Note 60 lies at y 260 of the roll; the first column is at x 10. The
  // first track's dot is red, the second's yellow, beside it.
  const platform::Canvas& roll = h.ws.canvas[kPlayerWindow];
  auto colourAt = [&](int x) { return roll.pixel(x, 260); };
  auto packed = [](platform::Rgb c) { return uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b; };
  const uint32_t red = packed(kColourTable[kRed]), yellow = packed(kColourTable[kYellow]);
  EXPECT_EQ(colourAt(8), red);
  EXPECT_EQ(colourAt(18), yellow);
}

}  // namespace
