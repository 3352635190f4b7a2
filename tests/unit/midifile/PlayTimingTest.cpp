// The player's clock: send times from the start of playback whatever the
// sends cost, speed changes anchored where they happen; the channel of each
// track; the notes a stopped piece must release.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "midifile/PlayTiming.h"

namespace {

TEST(MidiPlayerTiming, SendTimesCountFromTheStartNotFromTheLastSend) {
  PlaySchedule s;
  s.start(1000, kStartMsPerTick);
  EXPECT_EQ(s.due(), 1000u);
  EXPECT_EQ(s.advance(48), 1480u);   // 48 ticks at the first speed: 480 ms
  EXPECT_EQ(s.advance(0), 1480u);    // a chord
  EXPECT_EQ(s.advance(1), 1490u);
  // At 10.3 ms a tick, three waits of 1 tick are 30 ms one by one but 30.9
  // from the anchor: the fractions do not get lost.
  s.changeSpeed(msPerTickOfSlider(97), 1490);
  EXPECT_DOUBLE_EQ(s.msPerTick, 10.3);
  s.advance(1);
  s.advance(1);
  EXPECT_EQ(s.advance(1), 1520u);
  EXPECT_EQ(s.advance(7), 1593u);    // 10 ticks from the change: 103 ms
}

TEST(MidiPlayerTiming, SliderValuesGiveTheSpeed) {
  struct Case { int value; double msPerTick; };
  for (Case c : {Case{1, 19.9}, Case{97, 10.3}, Case{99, 10.1}, Case{100, 10.0}})
    EXPECT_DOUBLE_EQ(msPerTickOfSlider(c.value), c.msPerTick) << c.value;
}

TEST(MidiPlayerTiming, EveryTrackPlaysOnAChannelOfItsOwnRange) {
  struct Case { int track, channel; };
  for (Case c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{16, 15}, Case{17, 0}, Case{31, 14}})
    EXPECT_EQ(channelOfTrack(c.track), c.channel) << c.track;
}

std::vector<std::string> released;
void note(int n, int v, int c) { released.push_back(std::to_string(c) + ":" + std::to_string(n) + "/" + std::to_string(v)); }

TEST(MidiPlayerTiming, SoundingNotesAreReleasedOnce) {
  SoundingNotes s;
  s.noteOn(0, 60);
  s.noteOn(0, 60);
  s.noteOn(1, 48);
  s.noteOn(15, 127);
  s.noteOff(1, 48);
  s.noteOff(2, 10);       // never sounded
  s.noteOn(16, 60);       // outside the channels: not kept
  released.clear();
  s.releaseAll(note, 100);
  EXPECT_EQ(released, (std::vector<std::string>{"0:60/100", "15:127/100"}));
  released.clear();
  s.releaseAll(note, 100);
  EXPECT_TRUE(released.empty());
}

}  // namespace
