// The messages the console sends: their bytes, nothing while no output is
// open, the boxes of a failed send, the sent-message log, and the packing of
// received bytes at the platform boundary.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "MidiWorld.h"
#include "midi/MidiLog.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// The whole list of sent messages is compared, so an operation that sent a second message would
// fail too.
TEST(MidiOut, OperationsPackTheirMessages) {
  struct Case {
    const char* what;
    std::function<void()> send;
    uint32_t bytes;
  };
  // Data bytes keep 7 bits and channels 4: velocity 200 becomes 0x48 and channel 17 becomes 1,
  // giving status 0x91. In the raw word 0xFF8385B9 the status is the lowest byte, 0x85 becomes
  // 0x05 and 0x83 becomes 0x03.
  const Case cases[] = {
      {"note-on", [] { sendNoteOn(60, 100, 0); }, packed(0x90, 60, 100)},
      {"note-off drops its velocity", [] { sendNoteOff(60, 100, 2); }, packed(0x82, 60, 0)},
      {"control change: value first, controller second", [] { sendControlChange(4, 11, 13); },
       packed(0xBD, 11, 4)},
      {"program change", [] { sendProgramChange(1, 8); }, packed(0xC8, 1)},
      {"stop state with extension bits: controller kept to 7 bits", [] { sendControlChange(5, 0xB3, 9); },
       packed(0xB9, 0x33, 5)},
      {"out-of-range value and channel", [] { sendNoteOn(60, 200, 17); }, packed(0x91, 60, 0x48)},
      {"raw message: data bytes kept to 7 bits, top byte dropped",
       [] { sendShortMessage(0xFF8385B9u); }, packed(0xB9, 0x05, 0x03)},
  };
  MidiWorld w;
  w.connect();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The world is shared by all cases, so earlier messages must go before the next comparison.
    w.io->midi.sim.clearSent();
    c.send();
    EXPECT_EQ(w.sent(), std::vector<uint32_t>{c.bytes});
  }
}

TEST(MidiOut, NothingIsSentOrReportedWithoutAnOutput) {
  MidiWorld w;
  // An output is present, but one named Synth is not opened, unlike the default ORGUE.
  w.connect({"Teensy MIDI"}, {"Synth"});
  CaptureStderr();
  sendNoteOn(60, 100, 0);
  sendNoteOff(60, 0, 0);
  sendProgramChange(1, 8);
  sendControlChange(1, 1, 13);
  // The raw send reports 0 here, so having no output counts as no error.
  EXPECT_EQ(sendShortMessage(packed(0x90, 60, 1)), 0);
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_FALSE(midiOutputOpen());
  EXPECT_TRUE(w.sent().empty());
  EXPECT_EQ(w.organ->quitRequested.load(), 0);
}

TEST(MidiOut, FailedSendShowsBothBoxesSavesAndEndsOnce) {
  struct Case {
    std::function<void()> send;
    const char* second;
  };
  const Case cases[] = {
      {[] { sendNoteOn(60, 100, 0); }, "MESSAGEBOX MIDI Note On | ***Pas de sortie MIDI trouvée"},
      {[] { sendNoteOff(60, 0, 0); }, "MESSAGEBOX MIDI Note Off | ***Pas de sortie MIDI trouvée"},
      {[] { sendProgramChange(1, 8); }, "MESSAGEBOX MIDI Note On | ***ERREUR MyPROGRAM CHANGE"},
      {[] { sendControlChange(1, 1, 13); }, "MESSAGEBOX MIDI Note On | ***ERREUR CONTROLCHANGE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.second);
    // Each case needs its own world, because a failed send leaves the organ ending and later sends
    // are dropped.
    MidiWorld w;
    std::string combinations = w.keepCombinations("midi_send_failure");
    w.connect();
    // Only one failure is armed. The two sends after it would succeed if they were attempted, so
    // the empty sent list shows that they were held back.
    w.io->midi.sim.failNextSend = true;
    CaptureStderr();
    c.send();
    // The sends after it are dropped: the program is ending.
    c.send();
    sendControlChange(1, 1, 13);
    std::string err = GetCapturedStderr();
    // An exact match, not a search: one pair of boxes in this order and nothing more, however many
    // sends follow.
    EXPECT_EQ(err, "MESSAGEBOX ***Pas de sortie MIDI out trouvée | ***Erreur midi_message\n" +
                       std::string(c.second) + "\n");
    EXPECT_EQ(w.organ->quitRequested.load(), 1);
    EXPECT_TRUE(std::filesystem::exists(combinations));
    EXPECT_TRUE(w.sent().empty());
  }
}

TEST(MidiOut, LogHasOneLinePerMessageSentWithTheClockAndTheBytes) {
  MidiWorld w;
  std::string path = makeScratchDir("midi_log") + "/midi.log";
  ASSERT_TRUE(openMidiLog(path, &w.hd.ws));
  w.connect();
  // The value comes first in the call but last in the bytes, hence 12 before 11 in the log line.
  sendControlChange(0x11, 0x12, 9);
  w.hd.ws.scripted.advance(120);
  sendProgramChange(1, 8);
  // receive() flushes the log first, which hands the current clock to the MIDI thread; that is why
  // this line reads 120 like the one before it.
  w.receive(0xC2, 0x05);   // passed on by the MIDI thread
  w.io->midi.sim.failNextSend = true;
  CaptureStderr();
  sendNoteOn(60, 100, 0);  // fails: not in the log
  GetCapturedStderr();
  // The log is closed before it is read, so that its lines are in the file.
  closeMidiLog();
  EXPECT_EQ(readText(path), "0 B9 12 11\n120 C8 01\n120 C2 05\n");
}

TEST(MidiOut, ReceivedBytesArePackedLowByteFirst) {
  struct Case {
    std::vector<unsigned char> bytes;
    uint32_t packed;
    int length;   // of a message with that status byte
  };
  // The first byte lands in the lowest eight bits: 0x90, 0x3C, 0x64 give 0x643C90. Packing does
  // not judge the message, so the last two cases still produce a word although their length is 0.
  const Case cases[] = {
      {{0x90, 0x3C, 0x64}, 0x643C90, 3},
      {{0xC2, 0x05}, 0x05C2, 2},
      {{0xD1, 0x40}, 0x40D1, 2},
      {{0xF8}, 0xF8, 1},
      {{0xF2, 0x01, 0x02}, 0x0201F2, 3},
      {{0xB0, 0x07, 0x64, 0x55}, 0x6407B0, 3},   // a fourth byte is not part of it
      {{0xF0, 0x7E}, 0x7EF0, 0},                  // system exclusive: no short message
      {{0x3C, 0x64}, 0x643C, 0},                  // no status byte
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::packShortMessage(c.bytes.data(), c.bytes.size()), c.packed);
    // The length follows from the first byte alone, so it is 3 for 0xB0 even when four bytes came
    // in.
    EXPECT_EQ(platform::shortMessageLength(c.bytes[0]), c.length) << std::hex << int(c.bytes[0]);
  }
}
