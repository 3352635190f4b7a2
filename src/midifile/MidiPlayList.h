// The notes of one MIDI file as the player plays them. The file is read once
// into a table of note events, track after track; the tracks are then merged
// into one list ordered by time, each entry carrying the wait to the next
// one. Two text files show what was found: the event log "midiout.evt" while
// reading, and the play list "f_evts.wri" after the merge.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>

#include "midifile/MidiFileReader.h"

// The tables' sizes: a file with more notes or tracks plays what fitted.
constexpr int kMaxNoteEvents = 100000;
constexpr int kMaxPlayerTracks = 32;

enum NoteKind : uint8_t { kNoteStart = 0, kNoteEnd = 1 };

struct NoteEvent {
  uint8_t kind = kNoteStart;
  uint8_t note = 0;
  int32_t time = 0;   // ticks from the start of its own track
  int32_t track = 0;  // 0-based
};

struct PlayEvent {
  uint8_t kind = kNoteStart;
  uint8_t note = 0;
  int32_t time = 0;
  int32_t delay = 0;  // ticks from this entry to the next one
  int32_t track = 0;
};

// "DO", "DO#", ... "SI" by note modulo 12.
const char* noteName(int note);

struct MidiPlayList {
  std::unique_ptr<NoteEvent[]> noteEvents{new NoteEvent[kMaxNoteEvents]};
  std::unique_ptr<PlayEvent[]> playList;
  int noteEventCount = 0;
  int playListCount = 0;
  int ticksPerQuarter = 0;
  int trackCount = 0;
  // Per track: before the merge the index of its first note event, during
  // and after it the index of its next unmerged one.
  int trackNext[kMaxPlayerTracks] = {};
  int currentTrack = 0;

  // Why reading stopped early, beside the reader's own result.
  enum Overflow : uint8_t { kFits = 0, kTooManyNotes, kTooManyTracks };
  Overflow overflow = kFits;
  std::FILE* log = nullptr;   // the event log while reading

  // Reads the file at path into noteEvents, writing the event log at logPath
  // and the reader's diagnostics on standard output. Whatever goes wrong, the
  // notes read before it stay in the table.
  void collect(const char* path, const char* logPath);
  // The k-way merge of the tracks into playList, ties to the lowest track.
  void merge();
  // The play list file: the file's path, then one line per entry. False
  // when it cannot be created.
  bool writeListing(const char* listingPath, const char* filePath) const;
  // Tracks taking part in the merge and shown on the panel.
  int tracksInTables() const { return trackCount < kMaxPlayerTracks ? trackCount : kMaxPlayerTracks; }
};

// The reader's callbacks that build the table; the user data is the MidiPlayList.
MidiFileCallbacks playListCallbacks();
