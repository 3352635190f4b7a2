// The recorder's capture of key changes between passes and the file it
// stores: empty, it is the 77-byte file of four tracks; with notes, each
// keyboard reads back in its own track and channel at its times.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "EventLog.h"
#include "midifile/KeyRecording.h"
#include "midifile/MidiFileReader.h"
#include "support/TestSupport.h"

namespace {

constexpr uint64_t kUp = ~uint64_t{0};
uint64_t down(uint64_t mask, int key) { return mask & ~(uint64_t{1} << key); }

std::string readBack(const std::string& path) {
  std::string content = readText(path);
  return readAll(content);
}

TEST(MidiRecorderFile, NothingRecordedIsTheFourTrackFile) {
  std::string dir = makeScratchDir("recfile");
  KeyRecording r;
  std::string path = dir + "/filemidi.mid";
  ASSERT_TRUE(storeRecording(r, path.c_str()));
  EXPECT_EQ(readText(path), bytes("4d546864 00000006 0001 0004 00c0"
                                  "4d54726b 00000013 00ff5103 0f4240 00ff5804 04021808 00ff2f00"
                                  "4d54726b 00000004 00ff2f00 4d54726b 00000004 00ff2f00 4d54726b 00000004 00ff2f00"));
  EXPECT_EQ(readText(path).size(), 77u);
}

TEST(MidiRecorderFile, KeyChangesReadBackInTheirTracksAndChannels) {
  KeyRecording r;
  uint64_t m[kRecordedKeyboards] = {kUp, down(kUp, 2), kUp};  // keyboard 1 holds key 2 (D) already
  r.start(1000);
  r.capture(m, 1000);
  m[0] = down(kUp, 24);                 // C5 on the first keyboard
  r.capture(m, 1500);
  m[2] = down(down(kUp, 0), 7);         // two pedal keys together
  r.capture(m, 1500);
  m[0] = kUp;
  m[1] = kUp;
  r.capture(m, 2001);
  r.capture(m, 2500);                   // nothing changed
  m[2] = down(kUp, 7);
  r.capture(m, 3000);
  r.stop(3250);                          // the pedal key 7 is still held
  ASSERT_EQ(r.events.size(), 7u);

  std::string dir = makeScratchDir("recfile");
  std::string path = dir + "/filemidi.mid";
  ASSERT_TRUE(storeRecording(r, path.c_str()));
  // 192 ticks a second: 500 ms = 96 ticks, 1001 ms = 192.19 -> 192, 2250 ms = 432.
  EXPECT_EQ(readBack(path),
            "header 1 4 192\n"
            "trackstart 0\ntempo 0 1000000\ntimesig 0 4 4 24 8\neot 0\ntrackend 0\n"
            "trackstart 1\nnoteon 96 0 60 100\nnoteoff 192 0 60 64\neot 192\ntrackend 1\n"
            "trackstart 2\nnoteon 0 1 38 100\nnoteoff 192 1 38 64\neot 192\ntrackend 2\n"
            "trackstart 3\nnoteon 96 2 36 100\nnoteon 96 2 43 100\nnoteoff 384 2 36 64\nnoteoff 432 2 43 64\n"
            "eot 432\ntrackend 3\nresult 0\n");
}

}  // namespace
