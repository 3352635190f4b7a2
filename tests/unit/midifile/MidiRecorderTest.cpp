// The recorder screen driven by presses: the record switch's labels and dot
// colours, "Store" giving the empty four-track file, keys played while
// recording coming back from the stored file, and "RETOUR".
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "EventLog.h"
#include "gfx/Display.h"
#include "midifile/MidiRecorder.h"
#include "organ/Organ.h"
#include "support/TestSupport.h"
#include "app/Console.h"

namespace {

uint32_t rgb(int colour) {
  const platform::Rgb& c = kColourTable[colour];
  return static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b;
}

struct MidiRecorderScreen : ::testing::Test {
  HeadlessDisplay h{1, 640, 480};
  std::unique_ptr<Organ> organ = std::make_unique<Organ>();
  MidiRecorder recorder;
  std::string dir = makeScratchDir("recorder");
  char startDir[4096] = {};

  void SetUp() override {
    gOrgan = organ.get();
    for (auto& k : organ->clav64in) k.store(kAllReleased);
    ASSERT_TRUE(getcwd(startDir, sizeof startDir));
    ASSERT_EQ(chdir(dir.c_str()), 0);
    // The clock runs on in the waits; no script gives more.
    h.ws.scripted.feed = [this] {
      h.ws.scripted.waitRemaining += 1000;
      return true;
    };
  }
  void TearDown() override {
    ASSERT_EQ(chdir(startDir), 0);
    gOrgan = nullptr;
  }
  // A press and its release at once, as a quick finger.
  int press(int x, int y) {
    Display& d = *gDisplay;
    d.pointerX = x;
    d.pointerY = y;
    d.eventWindow = kMainWindow;
    d.leftPress = 1;
    d.leftDown = 0;
    return recorder.recorderStep(*organ);
  }
  uint32_t dot() { return h.main().pixel(150, 70); }
};

TEST_F(MidiRecorderScreen, RecordSwitchLabelsAndColours) {
  organ->virtualKeyboardMode = 1;
  recorder.drawScreen(*organ);
  EXPECT_EQ(recorder.keyboardSourceButton.labelText(), "clavier virtuel");
  EXPECT_EQ(recorder.actionButton.labelText(), "ACTION:");
  EXPECT_EQ(dot(), rgb(15));
  EXPECT_EQ(h.main().pixel(220, 70), rgb(14));   // the stop symbol's square

  struct Step { int x, y; const char* label; int colour; int flag; };
  const Step steps[] = {
      {150, 70, "ENREGISTREMENT", 4, 1},          // record: on
      {220, 70, "FIN ENREGISTREMENT", 15, 0},     // stop symbol: off
      {150, 70, "ENREGISTREMENT", 4, 1},
      {150, 70, "ENREGISTREMENT", 4, 0},          // record again with the flag set: no change but the flag
      {20, 300, "FIN ENREGISTREMENT", 15, 1},     // anywhere else: off, and the flag turns
  };
  for (const Step& s : steps) {
    EXPECT_EQ(press(s.x, s.y), kRecorderStays);
    EXPECT_EQ(recorder.actionButton.labelText(), s.label) << s.x << "," << s.y;
    EXPECT_EQ(dot(), rgb(s.colour)) << s.x << "," << s.y;
    EXPECT_EQ(recorder.recordFlag, s.flag) << s.x << "," << s.y;
    EXPECT_EQ(recorder.recording.running, s.colour == 4);
  }
}

TEST_F(MidiRecorderScreen, StoreWritesWhatWasPlayedWhileRecording) {
  recorder.drawScreen(*organ);
  press(350, 25);   // "Store" with nothing recorded
  EXPECT_EQ(readText("filemidi.mid").size(), 77u);

  // The Store press turned the flag: the first press on the record symbol
  // only turns it back, the second one records.
  press(150, 70);
  EXPECT_FALSE(recorder.recording.running);
  press(150, 70);
  EXPECT_TRUE(recorder.recording.running);
  const uint64_t t0 = h.ws.nowMs();
  auto at = [&](uint64_t ms) {
    h.ws.scripted.virtualMs = t0 + ms;
    recorder.recorderStep(*organ);
  };
  organ->clav64in[1].store(kAllReleased & ~(uint64_t{1} << 24));   // C5 on the second keyboard
  at(1000);
  organ->clav64in[1].store(kAllReleased);
  at(1500);
  press(350, 25);   // "Store" ends the recording there
  EXPECT_FALSE(recorder.recording.running);
  EXPECT_EQ(readAll(readText("filemidi.mid")),
            "header 1 4 192\n"
            "trackstart 0\ntempo 0 1000000\ntimesig 0 4 4 24 8\neot 0\ntrackend 0\n"
            "trackstart 1\neot 0\ntrackend 1\n"
            "trackstart 2\nnoteon 192 1 60 100\nnoteoff 288 1 60 64\neot 288\ntrackend 2\n"
            "trackstart 3\neot 0\ntrackend 3\nresult 0\n");
  EXPECT_EQ(press(590, 460), kRecorderLeaves);   // "RETOUR"
}

}  // namespace
