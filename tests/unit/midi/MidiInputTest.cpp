// Every kind of received message on every channel it means something on,
// delivered on the simulated MIDI thread.
#include <gtest/gtest.h>

#include <filesystem>

#include "MidiWorld.h"
#include "organ/Requests.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// The one must be 64 bits wide because keys run up to 63, and shifting a plain int that far is
// undefined. In the key masks a set bit means released and a clear bit means held.
constexpr uint64_t bit(int key) { return uint64_t{1} << key; }

}  // namespace

// Each row sets keyboard 1's whole mask, sends one message and compares the whole mask, so a
// change to a neighbouring key fails too. The low nibble of the status picks the keyboard, and the
// note minus 36 gives the bit: note 60 is bit 24, note 99 is bit 63.
TEST(MidiInput, NotesPressAndReleaseKeysInBothModes) {
  struct Case {
    const char* what;
    uint8_t inverse;
    uint64_t before;   // keyboard 1's mask before the message
    uint8_t status, note, velocity;
    uint64_t after;
    uint8_t screen;    // activeScreen after (1 before)
  };
  const uint64_t up = kAllReleased;
  // The screen follows the status byte, not the effect on the key. Both in-range note-offs lead to
  // screen 5, even the inverse one that presses, while a note-on with velocity 0 leaves screen 1.
  const Case cases[] = {
      {"note-on presses", 0, up, 0x91, 36, 64, up & ~bit(0), 1},
      {"note-off releases and shows the keyboards", 0, up & ~bit(0), 0x81, 36, 64, up, 5},
      {"note-on velocity 0 releases", 0, up & ~bit(24), 0x91, 60, 0, up, 1},
      {"highest key", 0, up, 0x91, 99, 1, up & ~bit(63), 1},
      {"inverse note-on releases", 1, 0, 0x91, 60, 100, bit(24), 1},
      {"inverse note-off presses", 1, bit(24), 0x81, 60, 0, 0, 5},
      {"inverse note-on velocity 0 presses", 1, bit(24), 0x91, 60, 0, 0, 1},
      {"note below the keyboard", 0, up, 0x91, 35, 64, up, 1},
      {"note above the keyboard", 0, up, 0x91, 100, 64, up, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new world for each row keeps the mask and the active screen of one row out of the next.
    MidiWorld w;
    w.connect();
    w.organ->noteOnInverse = c.inverse;
    w.organ->heldKeys[kKeysConsole][1] = c.before;
    w.receive(c.status, c.note, c.velocity);
    EXPECT_EQ(w.keys(1), c.after);
    EXPECT_EQ(w.keys(0), kAllReleased);
    EXPECT_EQ(w.organ->activeScreen.load(), c.screen);
    EXPECT_EQ(w.organ->quitRequested.load(), 0);
  }
}

TEST(MidiInput, NoteBeyondTheKeyboardsEndsTheProgramFromTheMainLoop) {
  struct Case {
    uint8_t status;
    const char* box;
  };
  // The box prints the status nibble as it is, counted from 0. With three keyboards only 0 to 2
  // are valid, so 0x95 reports 5 and 0x9D reports 13.
  const Case cases[] = {
      {0x95, "MESSAGEBOX ***Erreur MIDI NoteOn | Canal en entrée 5 > nombre de claviers vérifiez NBCLAV 3"},
      {0x85, "MESSAGEBOX ***Erreur MIDI NoteOff | Canal en entrée 5 > nombre de claviers vérifiez NBCLAV 3"},
      {0x9D, "MESSAGEBOX ***Erreur MIDI NoteOn | Canal en entrée 13 > nombre de claviers vérifiez NBCLAV 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    MidiWorld w;
    std::string combinations = w.keepCombinations("midi_note_channel");
    w.connect();
    w.receive(c.status, 60, 64);
    // The MIDI thread only hands the error over; while it waits, input is ignored.
    EXPECT_EQ(w.organ->quitRequested.load(), 0);
    // This note is valid for keyboard 0 and would clear bit 24 if no error were waiting.
    w.receive(0x90, 60, 64);
    EXPECT_EQ(w.keys(0), kAllReleased);
    CaptureStderr();
    w.service();
    EXPECT_NE(GetCapturedStderr().find(c.box), std::string::npos);
    EXPECT_EQ(w.organ->quitRequested.load(), 1);
    // keepCombinations only sets the path and a small memory block, so the file's presence shows
    // that the error path saved before the program ends.
    EXPECT_TRUE(std::filesystem::exists(combinations));
  }
}

// On status 0xBD the second data byte chooses the request. The first is carried along only for
// value 15, where number 12 becomes preset 12; with value 3, number 7 still gives a = 0.
TEST(MidiInput, CommandChannelPostsTheRequestNamedByTheValue) {
  struct Case {
    uint8_t number, value;
    RequestKind kind;   // None: nothing posted
    int a;
  };
  const Case cases[] = {
      {20, 1, RequestKind::BoardGeneralCancel, 0}, {20, 2, RequestKind::BoardNext, 0},
      {7, 3, RequestKind::BoardPrevious, 0},       {0, 4, RequestKind::BoardStore, 0},
      {12, 15, RequestKind::BoardPreset, 12},      {0, 16, RequestKind::None, 0},
      {20, 5, RequestKind::None, 0},               {20, 127, RequestKind::None, 0},
  };
  MidiWorld w;
  w.connect();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "value " << int(c.value));
    w.receive(0xBD, c.number, c.value);
    // Taking the requests also empties the ring, which lets all rows share one world.
    const std::vector<Request> posted = w.posted();
    if (c.kind == RequestKind::None) {
      EXPECT_TRUE(posted.empty());
    } else {
      ASSERT_EQ(posted.size(), 1u);
      EXPECT_EQ(posted[0].kind, c.kind);
      EXPECT_EQ(posted[0].a, c.a);
    }
    // The control number is recorded even for values that post nothing.
    EXPECT_EQ(w.organ->lastControlNumber.load(), c.number);
  }
  // Requests keep their order until the main loop takes them.
  w.receive(0xBD, 0, 2);
  // The sequence repeats a value, so merging equal requests would fail here as surely as
  // reordering them.
  w.receive(0xBD, 0, 1);
  w.receive(0xBD, 0, 2);
  const std::vector<Request> posted = w.posted();
  ASSERT_EQ(posted.size(), 3u);
  EXPECT_EQ(posted[0].kind, RequestKind::BoardNext);
  EXPECT_EQ(posted[1].kind, RequestKind::BoardGeneralCancel);
  EXPECT_EQ(posted[2].kind, RequestKind::BoardNext);
}

TEST(MidiInput, TranspositionCommandTakesEffectOnTheNextPass) {
  struct Case {
    uint8_t number;
    int transposition;
    const char* label;
  };
  // Parameters outside 1..13 leave the transposition alone.
  const Case cases[] = {{14, 2, "T:2"}, {0, 2, "T:2"}, {4, -3, "T:-3"}, {1, -6, "T:-6"}, {13, 6, "T:6"},
                        {7, 0, "T:0"}};
  MidiWorld w;
  w.connect();
  w.organ->transposition = 2;
  w.organ->transposeValueButton.setLabel("T:2");
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "parameter " << int(c.number));
    w.receive(0xBD, c.number, 11);
    w.service();
    EXPECT_EQ(w.organ->transposition.load(), c.transposition);
    EXPECT_EQ(w.organ->transposeValueButton.labelText(), c.label);
  }
}

TEST(MidiInput, StopChannelSetsTheStopAtItsPosition) {
  // Blocks of 3 and 4 stops: position 5 is the second stop of block 1.
  MidiWorld w;
  w.connect();
  Stop& target = w.organ->stopBlocks[1].stops[1];
  // Starting from other bits shows that the command replaces the whole byte: the result is exactly
  // 1, not 0x0D.
  target.stateByte = 0x0C;   // extension boxes set
  Display& d = *w.hd.display;
  d.redrawRequest = 0;
  w.receive(0xB9, 5, 0x10);
  EXPECT_EQ(target.stateByte.load(), 0x0C);  // the main loop sets it, not the MIDI thread
  w.service();
  EXPECT_EQ(target.stateByte.load(), 1);
  EXPECT_EQ(w.organ->lastControlNumber.load(), 5);
  EXPECT_EQ(w.organ->activeScreen.load(), 1);
  EXPECT_EQ(d.redrawRequest.load(), kRedrawScreen);  // the attached display's panel
  w.receive(0xB9, 5, 0x6F);  // bit 4 clear: off, whatever the other bits
  w.service();
  EXPECT_EQ(target.stateByte.load(), 0);

  // Positions 0 and beyond the last stop change nothing.
  w.organ->activeScreen = kScreenVirtualKeyboards;
  d.redrawRequest = 0;
  // Positions count from 1 across the blocks. With 3 + 4 = 7 stops, 8 is the first one past the
  // end.
  for (uint8_t position : {0, 8, 127}) {
    w.receive(0xB9, position, 0x10);
    EXPECT_EQ(w.organ->lastControlNumber.load(), position);
    // No service call follows in this part, so the empty ring is what shows that no later pass
    // would change a stop.
    EXPECT_TRUE(w.posted().empty());
  }
  for (int b = 0; b < 2; ++b)
    for (int i = 0; i < w.organ->stopBlocks[b].stopCount; ++i)
      EXPECT_EQ(w.organ->stopBlocks[b].stops[i].stateByte.load(), 0) << b << " " << i;
  EXPECT_EQ(w.organ->activeScreen.load(), 5);
  EXPECT_EQ(d.redrawRequest.load(), 0);
  EXPECT_TRUE(w.sent().empty());
}

TEST(MidiInput, CombinationChannelSelectsAndRecalls) {
  MidiWorld w;
  w.connect();
  // The combination number is the second byte; 99 is there to show up if the first were used
  // instead.
  w.receive(0xBE, 99, 12);
  const std::vector<Request> posted = w.posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].kind, RequestKind::BoardRecall);
  EXPECT_EQ(posted[0].a, 12);
  EXPECT_EQ(w.organ->lastControlNumber.load(), 0);  // the first byte is not used
}

TEST(MidiInput, ProgramChangeIsPassedOnFromTheMidiThread) {
  MidiWorld w;
  w.connect();
  w.receive(0xC2, 5);
  // No main-loop step has run yet, so the message went out during the input handler, on its own
  // lane and apart from the main loop's sends.
  EXPECT_EQ(w.sent(platform::kInputLane), std::vector<uint32_t>{packed(0xC2, 5)});
  EXPECT_TRUE(w.sent(platform::kMainLane).empty());
}

TEST(MidiInput, FailedPassOnShowsBothBoxesFromTheMainLoop) {
  MidiWorld w;
  std::string combinations = w.keepCombinations("midi_pass_on_failure");
  w.connect();
  // Armed after connecting, so that the program change is the send that fails.
  w.io->midi.sim.failNextSend = true;
  w.receive(0xC2, 5);
  EXPECT_EQ(w.organ->quitRequested.load(), 0);
  CaptureStderr();
  w.service();
  std::string err = GetCapturedStderr();
  size_t first = err.find("MESSAGEBOX ***Pas de sortie MIDI out trouvée | ***Erreur midi_message");
  size_t second = err.find("MESSAGEBOX MIDI Note On | ***ERREUR MyPROGRAM CHANGE");
  ASSERT_NE(first, std::string::npos) << err;
  // Both positions must be found before they are compared: npos is the largest size_t, so a
  // missing second box would pass the order check.
  ASSERT_NE(second, std::string::npos) << err;
  EXPECT_LT(first, second);
  EXPECT_EQ(w.organ->quitRequested.load(), 1);
  EXPECT_TRUE(std::filesystem::exists(combinations));
}

TEST(MidiInput, ShutdownCommandSavesThenPowersOffFromTheMainLoop) {
  MidiWorld w;
  std::string combinations = w.keepCombinations("midi_shutdown");
  w.connect();
  // The spawn record outlives a single test, hence the comparison with an earlier count. MidiWorld
  // switches spawning to record-only, so no real power-off is run.
  const size_t before = platform::recordedSpawns().size();
  w.receive(0xBD, 42, 9);
  EXPECT_EQ(platform::recordedSpawns().size(), before);
  w.service();
  ASSERT_EQ(platform::recordedSpawns().size(), before + 1);
  EXPECT_EQ(platform::recordedSpawns().back(), (std::vector<std::string>{"systemctl", "poweroff"}));
  EXPECT_TRUE(std::filesystem::exists(combinations));
  EXPECT_EQ(w.organ->quitRequested.load(), 0);
}

TEST(MidiInput, OtherMessagesChangeNothing) {
  MidiWorld w;
  w.connect();
  w.organ->inputMonitorActive = 1;
  // The 0xB3 message carries the data that would switch on a stop on channel nibble 9, so only its
  // channel makes it meaningless.
  for (uint32_t m : {packed(0xA0, 60, 10), packed(0xD1, 10), packed(0xE0, 0, 64), packed(0xF8, 0),
                     packed(0xB3, 5, 0x10), packed(0, 0)}) {
    w.io->midi.simulateInput(m);
  }
  EXPECT_EQ(w.keys(0), kAllReleased);
  EXPECT_TRUE(w.posted().empty());
  EXPECT_EQ(w.organ->stopBlocks[0].stops[0].stateByte.load(), 0);
  EXPECT_TRUE(w.sent(platform::kInputLane).empty());
  // The monitor still sees each of them, as three bytes.
  int lines = 0;
  uint8_t s, d1, d2;
  while (w.io->monitorRing.take(s, d1, d2)) ++lines;
  EXPECT_EQ(lines, 6);
}

TEST(MidiInput, MonitorIsFedOnlyWhileItsWindowIsOpen) {
  MidiWorld w;
  w.connect();
  w.receive(0x90, 60, 100);
  EXPECT_TRUE(w.io->monitorRing.isEmpty());
  w.organ->inputMonitorActive = 1;
  w.receive(0x90, 60, 100);
  uint8_t s, d1, d2;
  // A failed take would leave the three bytes unset, so the test stops here rather than compare
  // them.
  ASSERT_TRUE(w.io->monitorRing.take(s, d1, d2));
  EXPECT_EQ(s, 0x90);
  EXPECT_EQ(d1, 60);
  EXPECT_EQ(d2, 100);
}

TEST(MidiInput, NothingArrivesBeforeAnOrganIsAttached) {
  MidiWorld w;
  w.connect();
  // The input stays open and only the organ is detached. The MidiWorld destructor detaches again,
  // so detachMidiOrgan has to accept a second call.
  detachMidiOrgan(w.reader);
  w.receive(0x90, 60, 100);
  w.receive(0xBD, 0, 2);
  EXPECT_EQ(w.keys(0), kAllReleased);
  EXPECT_TRUE(w.posted().empty());
}
