// The reader against small hand-made files, one per rule of the format that
// can go wrong, then against real files whose contents an independent reader
// (python3-mido) counted.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "EventLog.h"
#include "midifile/MidiFileReader.h"

namespace {

// Most significant byte first, as MIDI files store chunk lengths: be32(6) is 00 00 00 06. The
// braces build the string from exactly four chars, so zero bytes stay in it instead of ending it.
std::string be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

// A track chunk around the given event bytes; length = their count unless given.
std::string track(const char* hex, long length = -1) {
  std::string b = bytes(hex);
  // The length is written as given and the body is never padded or cut to fit it, so the two may
  // disagree. With the default, "00 90 3C 40" becomes MTrk, 00 00 00 04 and those four bytes.
  return "MTrk" + be32(length < 0 ? static_cast<uint32_t>(b.size()) : static_cast<uint32_t>(length)) + b;
}

// The track count is only what the header announces; the caller appends the chunks and may add
// fewer. The high byte of the format is fixed at 00, while tracks and division are split into two
// bytes each, so the default 96 is written 00 60.
std::string header(int format, int tracks, int division = 96) {
  return "MThd" + be32(6) + bytes("00") + static_cast<char>(format) + static_cast<char>(tracks >> 8) +
         static_cast<char>(tracks) + static_cast<char>(division >> 8) + static_cast<char>(division);
}

// A format 0 file of one track.
std::string one(const char* hex) { return header(0, 1) + track(hex); }

// The file is a std::string because its bytes include zeros. The expected text holds the lines of
// the callbacks and then the result line, so a row that ends in an error also states how far the
// reader must get before it.
struct Case {
  const char* name;
  std::string file;
  int16_t packets;
  const char* expected;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of Case. Without it a
// failure would dump the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ReaderCases : public testing::TestWithParam<Case> {};

// Runs once for each row of kCases. Order, times, values and result are compared in one string, so
// a callback too many fails just as a missing one does.
TEST_P(ReaderCases, ReportsEventsAndResult) {
  const Case& c = GetParam();
  EXPECT_EQ(readAll(c.file, c.packets), c.expected) << c.name;
}

// In these rows result 2 is input that ends early, 3 a chunk too short for its content, 4 a wrong
// chunk tag, 5 a status or data byte not allowed there, 6 an event while a sysex is pending, 7 a
// data byte with no status to reuse, and 8 a number too large. Times are absolute ticks within a
// track: in sysex_split_with_packets the deltas 0, 16 and 8 put the joined message at 24, the time
// of its last packet. Pitch is the 14-bit value less 8192, so 7F 7F gives 16383 - 8192 = 8191.
const Case kCases[] = {
    {"riff_file_is_refused_before_any_callback", bytes("52 49 46 46 00 00 00 04 00 00 00 00"), 0,
     "result 4\n"},
    {"empty_file", "", 0, "result 2\n"},
    {"longer_header_is_skipped", "MThd" + be32(8) + bytes("00 00 00 01 00 60 AB CD") + track("00 FF 2F 00"), 0,
     "header 0 1 96\ntrackstart 0\neot 0\ntrackend 0\nresult 0\n"},
    {"header_of_four_bytes_lacks_division", "MThd" + be32(4) + bytes("00 00 00 01") + track("00 FF 2F 00"), 0,
     "result 3\n"},
    {"second_chunk_not_a_track", header(0, 1) + "MThx" + be32(0), 0, "header 0 1 96\nresult 4\n"},
    {"running_status", one("00 90 3C 40 00 3C 00"), 0,
     "header 0 1 96\ntrackstart 0\nnoteon 0 0 60 64\nnoteon 0 0 60 0\ntrackend 0\nresult 0\n"},
    {"running_status_with_one_data_byte", one("10 C5 13 20 14"), 0,
     "header 0 1 96\ntrackstart 0\nprogram 16 5 19\nprogram 48 5 20\ntrackend 0\nresult 0\n"},
    {"end_of_track_in_mid_track_goes_on", one("00 FF 2F 00 05 90 3C 40"), 0,
     "header 0 1 96\ntrackstart 0\neot 0\nnoteon 5 0 60 64\ntrackend 0\nresult 0\n"},
    {"data_byte_after_meta", one("00 FF 01 00 00 40"), 0,
     "header 0 1 96\ntrackstart 0\ntext 0 1 0 []\nresult 5\n"},
    {"data_byte_after_sysex", one("00 F0 01 F7 00 40"), 0,
     "header 0 1 96\ntrackstart 0\nsysex 0 2 f0f7\nresult 5\n"},
    {"system_common_status", one("00 F2 00 00"), 0, "header 0 1 96\ntrackstart 0\nresult 5\n"},
    {"real_time_status", one("00 F8"), 0, "header 0 1 96\ntrackstart 0\nresult 5\n"},
    {"data_byte_before_any_status", one("00 3C 40"), 0, "header 0 1 96\ntrackstart 0\nresult 7\n"},
    {"running_status_ends_with_the_track",
     header(1, 2) + track("00 90 3C 40") + track("00 3C 00"), 0,
     "header 1 2 96\ntrackstart 0\nnoteon 0 0 60 64\ntrackend 0\ntrackstart 1\nresult 7\n"},
    {"delta_of_five_bytes", one("FF FF FF FF 7F 90 3C 40"), 0, "header 0 1 96\ntrackstart 0\nresult 8\n"},
    // Nine deltas of 2^28 - 1 pass 2^31 - 1 ticks.
    {"time_beyond_31_bits",
     one("FF FF FF 7F FF 01 00 FF FF FF 7F FF 01 00 FF FF FF 7F FF 01 00 FF FF FF 7F FF 01 00 "
         "FF FF FF 7F FF 01 00 FF FF FF 7F FF 01 00 FF FF FF 7F FF 01 00 FF FF FF 7F FF 01 00 "
         "FF FF FF 7F FF 01 00"),
     0,
     "header 0 1 96\ntrackstart 0\ntext 268435455 1 0 []\ntext 536870910 1 0 []\n"
     "text 805306365 1 0 []\ntext 1073741820 1 0 []\ntext 1342177275 1 0 []\n"
     "text 1610612730 1 0 []\ntext 1879048185 1 0 []\ntext 2147483640 1 0 []\nresult 8\n"},
    {"three_tracks_announced_two_present", header(1, 3) + track("00 FF 2F 00") + track("00 FF 2F 00"), 0,
     "header 1 3 96\ntrackstart 0\neot 0\ntrackend 0\ntrackstart 1\neot 0\ntrackend 1\nresult 2\n"},
    {"input_ends_inside_a_track", header(0, 1) + "MTrk" + be32(8) + bytes("00 90 3C"), 0,
     "header 0 1 96\ntrackstart 0\nresult 2\n"},
    {"input_ends_inside_meta_data", header(0, 1) + "MTrk" + be32(10) + bytes("00 FF 7F 06 01 02"), 0,
     "header 0 1 96\ntrackstart 0\nresult 2\n"},
    {"message_cut_by_chunk_end", one("00 90 3C") + bytes("40"), 0, "header 0 1 96\ntrackstart 0\nresult 3\n"},
    {"delta_cut_by_chunk_end", one("00 90 3C 40 81"), 0,
     "header 0 1 96\ntrackstart 0\nnoteon 0 0 60 64\nresult 3\n"},
    // The length 8 passes the chunk's 3 remaining bytes although the file has them.
    {"meta_longer_than_its_chunk", one("00 FF 01 08 41 42 43") + bytes("44 45 46 47 48"), 0,
     "header 0 1 96\ntrackstart 0\nresult 3\n"},
    {"sysex_whole", one("00 F0 05 7E 7F 09 01 F7"), 0,
     "header 0 1 96\ntrackstart 0\nsysex 0 6 f07e7f0901f7\ntrackend 0\nresult 0\n"},
    // Without packets an unfinished sysex is reported alone, its continuation as an escape.
    {"sysex_split_without_packets", one("00 F0 03 7E 7F 09 10 F7 02 01 F7"), 0,
     "header 0 1 96\ntrackstart 0\nsysex 0 4 f07e7f09\nescape 16 2 01f7\ntrackend 0\nresult 0\n"},
    {"sysex_split_with_packets", one("00 F0 03 7E 7F 09 10 F7 01 01 08 F7 01 F7"), 1,
     "header 0 1 96\ntrackstart 0\nsysex 24 6 f07e7f0901f7\ntrackend 0\nresult 0\n"},
    {"sysex_whole_with_packets", one("00 F0 02 01 F7 00 F7 01 42"), 1,
     "header 0 1 96\ntrackstart 0\nsysex 0 3 f001f7\nescape 0 1 42\ntrackend 0\nresult 0\n"},
    {"other_event_while_sysex_pending", one("00 F0 01 7E 00 90 3C 40"), 1,
     "header 0 1 96\ntrackstart 0\nresult 6\n"},
    {"sysex_pending_at_track_end_is_dropped",
     header(1, 2) + track("00 F0 01 7E") + track("00 F7 01 F7"), 1,
     "header 1 2 96\ntrackstart 0\ntrackend 0\ntrackstart 1\nescape 0 1 f7\ntrackend 1\nresult 0\n"},
    {"every_channel_message",
     one("00 81 3C 40 00 92 3C 7F 00 A3 3C 22 00 B4 07 64 00 C5 13 00 D6 55 "
         "00 E7 00 40 00 E7 7F 7F 00 E7 00 00"),
     0,
     "header 0 1 96\ntrackstart 0\nnoteoff 0 1 60 64\nnoteon 0 2 60 127\npolypressure 0 3 60 34\n"
     "controller 0 4 7 100\nprogram 0 5 19\nchanpressure 0 6 85\npitchbend 0 7 0\n"
     "pitchbend 0 7 8191\npitchbend 0 7 -8192\ntrackend 0\nresult 0\n"},
    {"every_meta",
     one("00 FF 00 02 01 02 00 FF 03 05 4F 72 67 75 65 00 FF 0F 00 00 FF 51 03 07 A1 20 "
         "00 FF 54 05 01 02 03 04 05 00 FF 58 04 06 03 18 08 00 FF 59 02 FD 01 "
         "00 FF 7F 03 00 00 41 00 FF 21 01 02 00 FF 60 00 00 F7 02 F3 01 00 FF 2F 00"),
     0,
     "header 0 1 96\ntrackstart 0\nseqnum 0 258\ntext 0 3 5 [Orgue]\ntext 0 15 0 []\n"
     "tempo 0 500000\nsmpte 0 1 2 3 4 5\ntimesig 0 6 8 24 8\nkeysig 0 -3 1\n"
     "seqspec 0 3 000041\nmeta 0 33 1 02\nmeta 0 96 0 \nescape 0 2 f301\neot 0\ntrackend 0\nresult 0\n"},
    // Fields missing from a short meta event read as 0; the next event's
    // bytes are never taken for them.
    {"short_meta_fields_read_as_zero",
     one("00 FF 51 02 07 A1 00 FF 58 03 03 02 0C 00 FF 59 01 FE 00 FF 00 00 00 FF 54 01 17 "
         "00 FF 58 01 04 00 90 3C 40"),
     0,
     "header 0 1 96\ntrackstart 0\ntempo 0 499968\ntimesig 0 3 4 12 0\nkeysig 0 -2 0\n"
     "seqnum 0 0\nsmpte 0 23 0 0 0 0\ntimesig 0 4 1 0 0\nnoteon 0 0 60 64\ntrackend 0\nresult 0\n"},
    {"data_bytes_taken_as_they_come", one("00 90 3C 90 00 3C 40"), 0,
     "header 0 1 96\ntrackstart 0\nnoteon 0 0 60 144\nnoteon 0 0 60 64\ntrackend 0\nresult 0\n"},
};

// The row's name becomes the end of the test's name, so it must be unique and made of letters,
// digits and underscores only.
INSTANTIATE_TEST_SUITE_P(MidiFileBytes, ReaderCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// The log still records the note-on at which it answers 1, so that line is expected; the second
// note and the end of track are not, nor is a trackend line.
TEST(MidiFileReader, CallbackStopsTheReaderAtOnce) {
  EventLog log;
  log.stopAtNoteOn = 1;
  EXPECT_EQ(readAll(one("00 90 3C 40 00 90 3E 40 00 FF 2F 00"), 0, &log),
            "header 0 1 96\ntrackstart 0\nnoteon 0 0 60 64\nresult 1\n");

  // Any non-zero answer stops, from the header on.
  MidiFileCallbacks c;
  // A negative answer, to show that the test is for non-zero and not for 1 or for a positive
  // value.
  c.header = [](void*, uint16_t, uint16_t, uint16_t) { return -1; };
  // Reports with ADD_FAILURE because the fatal macros return void and this lambda must return an
  // int.
  c.trackStart = [](void*, int) {
    ADD_FAILURE() << "track read after the header stopped the reader";
    return 0;
  };
  // The track is well formed, so a reader that ignored the header's answer would reach trackStart
  // and fail there. The file still belongs to the test after the call, which closes it below.
  std::FILE* f = memoryFile(one("00 FF 2F 00"));
  EXPECT_EQ(readMidiFile(nullptr, f, 0, c), kMidiFileStopped);
  std::fclose(f);
}

// With no callback set, the note-on, sysex and end of track must pass silently and still give
// kMidiFileOk. Only the sequence number prints: delta 10 hex puts it at tick 16, and its data 00
// 07 is number 7.
TEST(MidiFileReader, AbsentEntriesGoOnAndSequenceNumberIsPrinted) {
  std::FILE* f = memoryFile(one("00 90 3C 40 10 FF 00 02 00 07 00 F0 01 F7 00 FF 2F 00"));
  testing::internal::CaptureStdout();
  const int result = readMidiFile(nullptr, f, 0, MidiFileCallbacks{});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "      16: META seqnum: num=7 (16 bit).\n");
  EXPECT_EQ(result, kMidiFileOk);
  std::fclose(f);
}

// A text event announcing 2^28 - 1 bytes, and the bytes keep coming: the data
// buffer grows a step at a time until the allocator refuses under a limit of
// the address space.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
TEST(MidiFileReader, NoMemoryForTheDataBuffer) {
  GTEST_SKIP() << "an address-space limit and the sanitizers' shadow memory do not mix";
}
#else
// An endless stream: the given bytes, then zeros for ever.
struct Endless {
  // Handed out once from the start; position remembers how far across calls, since stdio asks for
  // one buffer at a time.
  std::string head;
  size_t position = 0;
};

// Always claims the full size. Returning 0 would mean end of file, and the test would then see the
// result for input that ends early instead of the one for lack of memory.
ssize_t endlessRead(void* cookie, char* buf, size_t size) {
  auto& e = *static_cast<Endless*>(cookie);
  size_t n = 0;
  for (; n < size && e.position < e.head.size(); ++n) buf[n] = e.head[e.position++];
  std::memset(buf + n, 0, size - n);
  return static_cast<ssize_t>(size);
}

// EXPECT_EXIT runs the block in a child process, so the lowered limit ends with it and cannot
// starve later tests. The reader's result comes back as the child's exit code.
TEST(MidiFileReader, NoMemoryForTheDataBuffer) {
  // The chunk length must exceed the text's 268435455 bytes; otherwise the reader would refuse the
  // event as longer than its chunk and never fill the buffer.
  Endless endless{header(0, 1) + "MTrk" + be32(0xFFFFFFF0) + bytes("00 FF 01 FF FF FF 7F")};
  EXPECT_EXIT(
      {
        long pages = 0;
        if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
          // The first number in statm is the size of the process in pages. The limit is set to
          // that size plus 64 MiB, far less than the announced text needs, yet enough to get as
          // far as the event. If the number cannot be read, pages is 0 and the limit is 64 MiB
          // alone.
          if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
          std::fclose(statm);
        }
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (64u << 20);
        setrlimit(RLIMIT_AS, &limit);
        std::FILE* f = fopencookie(&endless, "r", cookie_io_functions_t{endlessRead, nullptr, nullptr, nullptr});
        EventLog log;
        std::exit(readMidiFile(&log, f, 0, EventLog::callbacks()));
      },
      testing::ExitedWithCode(kMidiFileNoMemory), "");
}
#endif

// What the reader found in a whole file, in the terms an independent reader
// can count.
struct Summary {
  std::string header;
  // Stays -1 when no result line is found, so a file that could not be opened cannot pass for
  // kMidiFileOk.
  int result = -1;
  std::map<std::string, int> kinds;  // events by kind (header and track bounds apart)
  long noteSum = 0, velocitySum = 0, pitchSum = 0, lastTick = 0, sysexBytes = 0;
};

// Works on the text of the log, where each line starts with its kind and, for events, the tick
// follows. Changing the line format in EventLog therefore changes what is summed here.
Summary summarise(const std::string& lines) {
  Summary s;
  std::istringstream in(lines);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream w(line);
    std::string kind;
    w >> kind;
    if (kind == "header") {
      s.header = line;
      continue;
    }
    if (kind == "result") {
      w >> s.result;
      continue;
    }
    // The number on these lines is a track, not a tick, so they must be left out before the time
    // is read.
    if (kind == "trackstart" || kind == "trackend") continue;
    ++s.kinds[kind];
    long t = 0;
    w >> t;
    // Ticks start again at 0 in each track, so the last line need not hold the largest one.
    if (t > s.lastTick) s.lastTick = t;
    long a = 0, b = 0, c = 0;
    if (kind == "noteon") {
      // Channel, note, velocity: "noteon 0 2 60 127" adds 60 to the notes and 127 to the
      // velocities. A note-on of velocity 0 counts too, as it does in the constants below.
      w >> a >> b >> c;
      s.noteSum += b;
      s.velocitySum += c;
    } else if (kind == "pitchbend") {
      w >> a >> b;
      s.pitchSum += b;
    } else if (kind == "sysex") {
      // The length includes F0, and F7 where present: "sysex 0 6 f07e7f0901f7" adds 6.
      w >> a;
      s.sysexBytes += a;
    }
  }
  return s;
}

std::string sampleFile(const char* name) {
  return std::string(ORGUE_SOURCE_DIR) + "/tests/data/midi/" + name;
}

// Gives the same form as readAll, but reads straight from the file on disk. It returns a value, so
// it cannot use ASSERT_NE and has to check f again before reading.
std::string readPath(const std::string& path) {
  EventLog log;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  EXPECT_NE(f, nullptr) << path;
  if (!f) return "";
  int r = readMidiFile(&log, f, 0, EventLog::callbacks());
  std::fclose(f);
  log.add("result %d", r);
  return log.lines;
}

// The rows of kSamples are filled in by position, so the order of these members must match them:
// after the kinds come the sums of notes, velocities and pitch, the last tick and the sysex bytes.
struct Expected {
  const char* file;
  const char* header;
  std::map<std::string, int> kinds;
  long noteSum, velocitySum, pitchSum, lastTick, sysexBytes;
};

// Counted once with python3-mido 1.2.10 (note_on of velocity 0 stays a note_on
// there too; mido's sysex data leaves out F0 and F7, so its byte count + 2 per
// message; pitch as value - 8192; the last tick is the largest absolute time
// of any track), and written here as constants.
const Expected kSamples[] = {
    {"drum.mid", "header 0 1 384", {{"noteon", 36}, {"tempo", 1}, {"timesig", 1}, {"eot", 1}},
     1670, 1682, 0, 6406, 0},
    {"midinote.mid", "header 1 9 192",
     {{"chanpressure", 52}, {"controller", 29}, {"eot", 9}, {"keysig", 1}, {"noteon", 1188},
      {"pitchbend", 110}, {"program", 15}, {"tempo", 2}, {"sysex", 1}, {"text", 11}, {"timesig", 1}},
     69932, 47369, 415970, 20739, 6},
    {"midivolume.mid", "header 1 3 192",
     {{"controller", 64}, {"eot", 3}, {"noteon", 94}, {"program", 2}, {"tempo", 1}, {"sysex", 388},
      {"text", 5}, {"timesig", 1}},
     5528, 4509, 0, 6336, 3102},
    {"rec2.mid", "header 1 3 192",
     {{"controller", 20}, {"eot", 3}, {"noteon", 106}, {"pitchbend", 106}, {"tempo", 1}, {"timesig", 1}},
     7104, 4938, 139136, 10173, 0},
    {"twinkle3.mid", "header 1 4 192",
     {{"controller", 9}, {"eot", 4}, {"noteon", 690}, {"program", 3}, {"tempo", 2}, {"sysex", 1},
      {"text", 126}, {"timesig", 1}},
     40654, 25353, 0, 18549, 6},
};

TEST(MidiFileReader, RealFilesMatchAnIndependentReader) {
  for (const Expected& e : kSamples) {
    SCOPED_TRACE(e.file);
    const Summary s = summarise(readPath(sampleFile(e.file)));
    EXPECT_EQ(s.result, kMidiFileOk);
    EXPECT_EQ(s.header, e.header);
    // Compares whole maps, so a kind absent from the row must not occur in the file either: a
    // single noteoff in drum.mid would fail.
    EXPECT_EQ(s.kinds, e.kinds);
    EXPECT_EQ(s.noteSum, e.noteSum);
    EXPECT_EQ(s.velocitySum, e.velocitySum);
    EXPECT_EQ(s.pitchSum, e.pitchSum);
    EXPECT_EQ(s.lastTick, e.lastTick);
    EXPECT_EQ(s.sysexBytes, e.sysexBytes);
  }
}

// The reader never goes back: a pipe gives exactly what the file gives.
TEST(MidiFileReader, PipeReadsLikeTheFile) {
  const std::string path = sampleFile("twinkle3.mid");
  std::string content;
  {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) content.append(buf, n);
    std::fclose(f);
  }
  // Nothing reads until the write has returned, so content larger than the pipe's buffer would
  // block the test for ever.
  ASSERT_LT(content.size(), 65536u);  // fits in the pipe without a writer thread
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], content.data(), content.size()), static_cast<ssize_t>(content.size()));
  // The reading end sees end of file only once every writing end is closed; left open, a read past
  // the last byte would wait instead of returning.
  close(fds[1]);
  std::FILE* in = fdopen(fds[0], "rb");
  EventLog log;
  const int r = readMidiFile(&log, in, 0, EventLog::callbacks());
  // Closes fds[0] as well, since fdopen handed the descriptor over to the stream.
  std::fclose(in);
  log.add("result %d", r);
  EXPECT_EQ(log.lines, readPath(path));
}

}  // namespace
