// The recorder's "filemidi.mid" byte for byte, a track writer's chunk length,
// and the written files read back by the console's own reader.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "EventLog.h"
#include "midifile/MidiFileReader.h"
#include "midifile/MidiFileWriter.h"
#include "support/TestSupport.h"

namespace {

struct Errors {
  std::vector<std::string> texts;
};

void collect(void* user, const char* message) { static_cast<Errors*>(user)->texts.push_back(message); }

std::string contents(std::FILE* f) {
  std::string out;
  std::rewind(f);
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
  return out;
}

std::string write(MidiFileWriter& w, uint16_t format, uint16_t tracks, uint16_t division) {
  std::FILE* f = std::tmpfile();
  writeMidiFile(w, format, tracks, division, f);
  std::string out = contents(f);
  std::fclose(f);
  return out;
}

const char kHeader4[] = "4d546864 00000006 0001 0004 00c0";
const char kConductor[] = "4d54726b 00000013 00ff5103 0f4240 00ff5804 04021808 00ff2f00";
const char kEmptyTrack[] = "4d54726b 00000004 00ff2f00";

TEST(MidiFileWriter, RecorderFileWithoutTrackWriter) {
  Errors errors;
  MidiFileWriter w;
  w.userData = &errors;
  w.errorHook = collect;
  const std::string file = write(w, 1, 4, 192);
  EXPECT_EQ(file.size(), 77u);
  EXPECT_EQ(file, bytes(kHeader4) + bytes(kConductor) + bytes(kEmptyTrack) + bytes(kEmptyTrack) +
                      bytes(kEmptyTrack));
  EXPECT_EQ(errors.texts, std::vector<std::string>{"mfmf_write() called without setting Mf_mf_writetrack"});
  EXPECT_FALSE(w.repositionFailed);

  // One track: the header and the conductor only.
  EXPECT_EQ(write(w, 1, 1, 96), bytes("4d546864 00000006 0001 0001 0060") + bytes(kConductor));
  // Format 0: no conductor, and track numbers start at 1, so no track at all.
  EXPECT_EQ(write(w, 0, 1, 96), bytes("4d546864 00000006 0000 0001 0060"));
}

TEST(MidiFileWriter, RecorderFileReadsBack) {
  MidiFileWriter w;
  std::FILE* f = std::tmpfile();
  writeMidiFile(w, 1, 4, 192, f);
  std::rewind(f);
  EventLog log;
  EXPECT_EQ(readMidiFile(&log, f, 0, EventLog::callbacks()), kMidiFileOk);
  std::fclose(f);
  EXPECT_EQ(log.lines,
            "header 1 4 192\ntrackstart 0\ntempo 0 1000000\ntimesig 0 4 4 24 8\neot 0\ntrackend 0\n"
            "trackstart 1\neot 0\ntrackend 1\ntrackstart 2\neot 0\ntrackend 2\n"
            "trackstart 3\neot 0\ntrackend 3\n");
}

// Each track gets a note whose delta needs 1 to 4 bytes, then a tempo and a
// time signature of its own: the patched lengths hold the variable sizes.
void notes(MidiFileWriter& w, int t) {
  static const uint32_t deltas[] = {0, 0x7F, 0x3FFF, 0x0FFFFFFF};
  w.putVariableLength(deltas[t - 1]);
  w.putByte(0x90);
  w.putByte(static_cast<uint8_t>(0x3C + t));
  w.putByte(0x64);
  w.putTempo(500000);
  w.putTimeSignature(3, 2, 24, 8);
}

TEST(MidiFileWriter, TrackWriterEventsAreCountedAndReadBack) {
  Errors errors;
  MidiFileWriter w;
  w.userData = &errors;
  w.errorHook = collect;
  w.trackWriter = [](MidiFileWriter& writer, int t) {
    if (t == 1) {
      for (uint8_t b : {0x00, 0x90, 0x3C, 0x64}) writer.putByte(b);
    }
  };
  const std::string one = write(w, 1, 2, 192);
  EXPECT_TRUE(errors.texts.empty());
  EXPECT_EQ(one.substr(41), bytes("4d54726b 00000008 00903c64 00ff2f00"));

  w.trackWriter = notes;
  std::FILE* f = std::tmpfile();
  writeMidiFile(w, 1, 5, 96, f);
  std::rewind(f);
  EventLog log;
  EXPECT_EQ(readMidiFile(&log, f, 0, EventLog::callbacks()), kMidiFileOk);
  std::fclose(f);
  std::string expected = "header 1 5 96\ntrackstart 0\ntempo 0 1000000\ntimesig 0 4 4 24 8\neot 0\ntrackend 0\n";
  const char* times[] = {"0", "127", "16383", "268435455"};
  for (int t = 1; t <= 4; ++t) {
    const std::string n = std::to_string(t), at = times[t - 1];
    expected += "trackstart " + n + "\nnoteon " + at + " 0 " + std::to_string(60 + t) + " 100\ntempo " + at +
                " 500000\ntimesig " + at + " 3 4 24 8\neot " + at + "\ntrackend " + n + "\n";
  }
  EXPECT_EQ(log.lines, expected);
}

// A pipe cannot go back to patch a length: the writer says so and stops
// before the chunk, so what went out is a true beginning of the file.
TEST(MidiFileWriter, OutputThatCannotGoBack) {
  Errors errors;
  MidiFileWriter w;
  w.userData = &errors;
  w.errorHook = collect;
  w.trackWriter = [](MidiFileWriter&, int) {};
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::FILE* out = fdopen(fds[1], "wb");
  writeMidiFile(w, 1, 4, 192, out);
  std::fclose(out);
  EXPECT_TRUE(w.repositionFailed);
  EXPECT_EQ(errors.texts, std::vector<std::string>{"error seeking during final stage of write"});
  std::FILE* in = fdopen(fds[0], "rb");
  const std::string sent = contents(in);
  std::fclose(in);
  EXPECT_EQ(sent, bytes(kHeader4) + bytes(kConductor));
}

TEST(MidiFileWriter, AtomicWriteReplacesTheFileWhole) {
  const std::string dir = makeScratchDir("midifile_writer");
  const std::string path = dir + "/filemidi.mid";
  writeText(path, "ancien");
  MidiFileWriter w;
  ASSERT_TRUE(writeMidiFileAtomically(w, 1, 4, 192, path.c_str()));
  EXPECT_EQ(readText(path).size(), 77u);
  EXPECT_NE(access((path + ".tmp").c_str(), F_OK), 0);

  // A folder that does not exist: nothing is written, false.
  const std::string missing = dir + "/absent/filemidi.mid";
  EXPECT_FALSE(writeMidiFileAtomically(w, 1, 4, 192, missing.c_str()));
}

}  // namespace
