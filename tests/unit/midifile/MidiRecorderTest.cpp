// The recorder screen driven by presses: the record switch's labels and dot
// colours, "Store" giving the empty four-track file, keys played while
// recording coming back from the stored file, and "RETOUR".
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "EventLog.h"
#include "gfx/Display.h"
#include "midifile/MidiRecorder.h"
#include "midifile/Replay.h"
#include "organ/Engine.h"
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
    releaseAllKeys(*organ);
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
    Display& d = *h.display;
    d.pointerX = x;
    d.pointerY = y;
    d.eventWindow = kMainWindow;
    d.leftPress = 1;
    d.leftDown = 0;
    return recorder.recorderStep(*organ, *h.display);
  }
  uint32_t dot() { return h.main().pixel(150, 70); }
};

TEST_F(MidiRecorderScreen, RecordSwitchLabelsAndColours) {
  organ->virtualKeyboardMode = 1;
  recorder.drawScreen(*organ, *h.display);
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
  recorder.drawScreen(*organ, *h.display);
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
    recorder.recorderStep(*organ, *h.display);
  };
  organ->heldKeys[kKeysConsole][1].store(kAllReleased & ~(uint64_t{1} << 24));   // C5 on the second keyboard
  at(1000);
  organ->heldKeys[kKeysConsole][1].store(kAllReleased);
  at(1500);
  press(350, 25);   // "Store" ends the recording there
  EXPECT_FALSE(recorder.recording.running);
  EXPECT_EQ(readAll(readText("filemidi.mid")),
            "header 1 4 192\n"
            "trackstart 0\ntempo 0 1000000\ntimesig 0 4 4 24 8\neot 0\ntrackend 0\n"
            "trackstart 1\neot 0\ntrackend 1\n"
            "trackstart 2\nnoteon 192 1 60 100\nnoteoff 288 1 60 64\neot 288\ntrackend 2\n"
            "trackstart 3\neot 0\ntrackend 3\nresult 0\n");
  // A second Store writes the same recording again: it stays until a new
  // one starts.
  const std::string stored = readText("filemidi.mid");
  press(350, 25);
  EXPECT_EQ(readText("filemidi.mid"), stored);
  // The whole performance went to the organ's recordings when it stopped.
  EXPECT_EQ(listRecordings("enregistrements").size(), 1u);
  EXPECT_EQ(press(590, 460), kRecorderLeaves);   // "RETOUR"
}

TEST_F(MidiRecorderScreen, RecordingsListedReplayedAndDeletedAfterAsking) {
  gReplayHooks.nowMs = [] { return gDisplay->ws->nowMs(); };
  organ->keyboardCount = 1;
  recorder.drawScreen(*organ, *h.display);
  EXPECT_TRUE(recorder.recordings.recordings.empty());
  organ->heldKeys[kKeysConsole][0].store(kAllReleased & ~uint64_t{1});   // held from the start
  press(150, 70);   // record
  h.ws.scripted.virtualMs += 500;
  recorder.recorderStep(*organ, *h.display);
  organ->heldKeys[kKeysConsole][0].store(kAllReleased);
  press(220, 70);   // the stop symbol: the performance is stored and listed
  ASSERT_EQ(recorder.recordings.recordings.size(), 1u);
  EXPECT_NE(recorder.recordings.lines[0].labelText().find(".mid"), std::string_view::npos);
  EXPECT_NE(recorder.recordings.lines[0].labelText().find("0:01"), std::string_view::npos)
      << recorder.recordings.lines[0].labelText();

  press(100, 185);  // the first line
  EXPECT_EQ(recorder.recordings.selected, 0);
  press(590, 195);  // REJOUER: the key comes back on the pipes' mask
  EXPECT_EQ(replayState().status, kReplayPlaying);
  EXPECT_EQ(playedKeys(*organ, 0), kAllReleased & ~uint64_t{1});
  press(590, 235);  // ARRET
  EXPECT_EQ(replayState().status, kReplayIdle);
  EXPECT_EQ(playedKeys(*organ, 0), kAllReleased);

  press(590, 275);  // SUPPRIMER asks first; CANCEL keeps it
  EXPECT_TRUE(recorder.recordings.confirming);
  press(230, 335);
  EXPECT_EQ(listRecordings("enregistrements").size(), 1u);
  press(590, 275);
  press(300, 335);  // OK
  EXPECT_TRUE(listRecordings("enregistrements").empty());
  EXPECT_TRUE(recorder.recordings.recordings.empty());
  gReplayHooks = ReplayHooks{};
}

// The counter line is drawn inside its box, so each count erases the one
// before it: a long count then a short one leave what the short one alone
// leaves, and nothing above the box.
TEST_F(MidiRecorderScreen, CounterReplacesWhatItShowed) {
  recorder.drawScreen(*organ, *h.display);
  recorder.recording.running = true;
  auto counter = [&] {
    std::vector<uint32_t> px;
    for (int y = 80; y <= 140; ++y)
      for (int x = 395; x < 640; ++x) px.push_back(h.main().pixel(x, y));
    return px;
  };
  recorder.recording.lastMs = 7;
  recorder.drawCounter(*h.display, true);
  const std::vector<uint32_t> alone = counter();
  recorder.recording.lastMs = 888888888;
  recorder.drawCounter(*h.display, false);
  recorder.recording.lastMs = 7;
  recorder.drawCounter(*h.display, false);
  EXPECT_EQ(counter(), alone);
  for (int x = 395; x < 640; ++x) EXPECT_EQ(h.main().pixel(x, 95), 0u) << x;
}

}  // namespace

// The recorder screen runs the engine in each of its passes: a stop drawn
// from the phone while it is up is drawn at once, not when the organist
// leaves the screen.
TEST_F(MidiRecorderScreen, RequestsAreDrawnIntoTheOrganWhileTheScreenIsUp) {
  organ->blockCount = 1;
  organ->stopBlocks.reset(new StopBlock[1]);
  organ->stopBlocks[0].createStops(2);
  organ->stopBlocks[0].stops[1].stopNumber = 7;
  auto engine = std::make_unique<Engine>();
  engine->organ = organ.get();
  gRecorderHooks.engine = engine.get();
  recorder.drawScreen(*organ, *h.display);
  Request q;
  q.kind = RequestKind::SetStop;
  q.a = 7;
  q.b = 1;
  ASSERT_TRUE(postRequest(*engine, kFromRemote, q));
  EXPECT_EQ(recorder.recorderStep(*organ, *h.display), kRecorderStays);
  EXPECT_EQ(organ->stopBlocks[0].stops[1].stateByte.load(), kStopDrawn);
  EXPECT_FALSE(requestsWaiting(*engine));
  gRecorderHooks.engine = nullptr;
}
