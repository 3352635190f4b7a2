// The player's tables on hand-made files: what is collected from each track,
// the merge by time with ties to the lowest track, the event log and the play
// list file line for line, note ends of both kinds, and files that overflow
// the tables or break off.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "SmfBuilder.h"
#include "midifile/MidiPlayList.h"
#include "support/TestSupport.h"

namespace {

// A newline at the end of the text adds no empty entry, so the sizes checked below are true line
// counts.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Each test gets a fresh player, but several calls of play() within one test share p, so they also
// check that collect() leaves nothing over from the file before.
struct MidiPlayerTables : ::testing::Test {
  std::string dir = makeScratchDir("playlist");
  MidiPlayList p;

  // Collects and merges the file; returns what went to standard output.
  std::string play(const std::string& bytes) {
    writeText(dir + "/f.mid", bytes);
    testing::internal::CaptureStdout();
    p.collect((dir + "/f.mid").c_str(), (dir + "/midiout.evt").c_str());
    std::string out = testing::internal::GetCapturedStdout();
    // Runs even when collect() reported an error, because the events read before it must still be
    // merged and listed. Only the output of collect() is captured.
    p.merge();
    EXPECT_TRUE(p.writeListing((dir + "/f_evts.wri").c_str(), (dir + "/f.mid").c_str()));
    return out;
  }
  // One word per event: "2:48+@0/48" is track 2, note 48 starting at tick 0, with 48 ticks until
  // the next event of the merged list. A minus marks a note end.
  std::string entries() const {
    std::string s;
    for (int i = 0; i < p.playListCount; ++i) {
      const PlayEvent& e = p.playList[i];
      s += std::to_string(e.track) + ":" + std::to_string(e.note) + (e.kind ? "-" : "+") + "@" +
           std::to_string(e.time) + "/" + std::to_string(e.delay) + " ";
    }
    return s;
  }
};

TEST_F(MidiPlayerTables, TenNotesEndedByVelocityZero) {
  SmfTrack t;
  // Every event but the first comes 48 ticks after the one before, so event 19 falls at 19 * 48 =
  // 912, the time in the last listing line.
  for (int i = 0; i < 10; ++i) t.on(i ? 48 : 0, 0, 60 + i).on(48, 0, 60 + i, 0);
  t.end();
  EXPECT_EQ(play(smfFile(0, {t})), "");
  ASSERT_EQ(p.playListCount, 20);
  EXPECT_EQ(p.playList[0].kind, kNoteStart);
  EXPECT_EQ(p.playList[1].kind, kNoteEnd);
  EXPECT_EQ(p.playList[18].delay, 48);
  EXPECT_EQ(p.playList[19].delay, 0);
  EXPECT_EQ(p.trackNext[0], 20);

  auto listing = lines(readText(dir + "/f_evts.wri"));
  // The title and 20 events. The columns are index, delay, time, track, note, note name and kind,
  // where 1 is an end.
  ASSERT_EQ(listing.size(), 21u);
  EXPECT_EQ(listing[0], dir + "/f.mid");
  EXPECT_EQ(listing[1], "     0    48     0     0    60  DO   0");
  EXPECT_EQ(listing[2], "     1    48    48     0    60  DO   1");
  EXPECT_EQ(listing[20], "    19     0   912     0    69  LA   1");

  auto log = lines(readText(dir + "/midiout.evt"));
  // The title, the track's start and end, and one line for each of the 20 events.
  ASSERT_EQ(log.size(), 23u);
  EXPECT_EQ(log[0], "DECODAGE DU FICHIER:" + dir + "/f.mid");
  EXPECT_EQ(log[1], "Track #0 start.");
  EXPECT_EQ(log[2], "     0 TRACK: 0        0: NOTE ON: ch= 0, note=60, =  DO,vel=100.");
  EXPECT_EQ(log[3], "     1 TRACK: 0       48: NOTE OFF: ch= 0, note=60, =  DO,vel= 0.");
  EXPECT_EQ(log[22], "Track #0 END.");
}

TEST_F(MidiPlayerTables, TracksMergeByTimeWithTiesToTheLowestTrack) {
  SmfTrack conductor;
  // The denominator is stored as a power of two, so 3, 2 is logged as 3/4. This track has no
  // notes: it counts in trackCount but adds nothing to the play list.
  conductor.ev(0, {0xFF, 0x58, 0x04, 3, 2, 24, 8}).ev(0, {0xC0, 5}).end();
  SmfTrack one, two;
  one.on(0, 0, 60).on(96, 0, 60, 0).on(0, 0, 62).off(96, 0, 62).end();
  two.on(0, 1, 48).off(48, 1, 48).on(48, 1, 50).off(96, 1, 50).end();
  play(smfFile(1, {conductor, one, two}));
  EXPECT_EQ(p.trackCount, 3);
  EXPECT_EQ(p.ticksPerQuarter, 96);
  // At tick 96 track 1 gives both its events, the end of 60 and the start of 62, before track 2
  // gives its own.
  EXPECT_EQ(entries(),
            "1:60+@0/0 2:48+@0/48 2:48-@48/48 1:60-@96/0 1:62+@96/0 2:50+@96/96 1:62-@192/0 2:50-@192/0 ");
  // After the merge each track points past its last event.
  EXPECT_EQ(p.trackNext[0], 0);
  // The tracks lie one after another in a single table: none for track 0, then four events each,
  // so tracks 1 and 2 end at 4 and 8.
  EXPECT_EQ(p.trackNext[1], 4);
  EXPECT_EQ(p.trackNext[2], 8);
  // A note-off of the file ends its note like a note-on of velocity 0.
  auto listing = lines(readText(dir + "/f_evts.wri"));
  EXPECT_EQ(listing[7], "     6     0   192     1    62  RE   1");
  std::string log = readText(dir + "/midiout.evt");
  EXPECT_NE(log.find("       0: META timesig: 3/4, mclck=24, m32=8.\n"), std::string::npos);
  EXPECT_NE(log.find("       0: ****PROGRAM CHANGE: ch=0, num=5.\n"), std::string::npos);
  // The log numbers events in file order, so this note end is 3 here but 6 in the merged listing.
  EXPECT_NE(log.find("     3 TRACK: 1      192: NOTE OFF: ch= 0, note=62, =  RE,vel=64.\n"), std::string::npos);
}

TEST_F(MidiPlayerTables, FailuresKeepWhatWasRead) {
  SmfTrack t;
  t.on(0, 0, 60).on(10, 0, 60, 0).on(0, 0, 61).end();
  // The five bytes cut off below take the end of track and reach into the note-on of 61, so only
  // the two events of note 60 remain.
  std::string whole = smfFile(0, {t});
  // The file breaks off inside its last event: the notes before it play.
  EXPECT_EQ(play(whole.substr(0, whole.size() - 5)), "Sorry, an error occured: rdmid() = 2.\n");
  EXPECT_EQ(entries(), "0:60+@0/10 0:60-@10/0 ");

  // Refused before any track, so the list of the previous file must be gone and the listing holds
  // its title alone.
  EXPECT_EQ(play("RIFF0000"), "Sorry, an error occured: rdmid() = 4.\n");
  EXPECT_EQ(p.playListCount, 0);
  EXPECT_EQ(lines(readText(dir + "/f_evts.wri")).size(), 1u);

  testing::internal::CaptureStdout();
  p.collect((dir + "/none.mid").c_str(), (dir + "/midiout.evt").c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Sorry, could not open file '" + dir + "/none.mid'.\n");
  EXPECT_EQ(p.noteEventCount, 0);
}

TEST_F(MidiPlayerTables, TablesNeverOverflow) {
  SmfTrack big;
  // 50001 pairs make 100002 events, two more than the table holds. Each comes one tick after the
  // last, so the event at index 99999 has time 100000.
  for (int i = 0; i < kMaxNoteEvents / 2 + 1; ++i) big.on(1, 0, 60).on(1, 0, 60, 0);
  big.end();
  EXPECT_EQ(play(smfFile(0, {big})), "Too many notes in '" + dir + "/f.mid': the first 100000 are played.\n");
  EXPECT_EQ(p.playListCount, kMaxNoteEvents);
  EXPECT_EQ(p.playList[kMaxNoteEvents - 1].time, kMaxNoteEvents);

  // 34 tracks for 32 places. Track i plays note 40 + i at tick i, so the last one kept is track 31
  // with note 71.
  std::vector<SmfTrack> tracks(kMaxPlayerTracks + 2);
  for (size_t i = 0; i < tracks.size(); ++i) tracks[i].on(static_cast<uint32_t>(i), 0, 40 + static_cast<int>(i)).end();
  EXPECT_EQ(play(smfFile(1, tracks)), "Too many tracks in '" + dir + "/f.mid': the first 32 are played.\n");
  ASSERT_EQ(p.playListCount, kMaxPlayerTracks);
  EXPECT_EQ(p.playList[31].track, 31);
  EXPECT_EQ(p.playList[31].note, 71);
}

}  // namespace
