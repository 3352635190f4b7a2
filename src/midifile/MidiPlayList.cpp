#include "midifile/MidiPlayList.h"

#include <cstdarg>
#include <cstdio>

namespace {

const char* const kNoteNames[12] = {"DO", "DO#", "RE", "RE#", "MI", "FA", "FA#", "SOL", "SOL#", "LA", "LA#", "SI"};

constexpr int kHighestNote = 127;

MidiPlayList& tables(void* user) { return *static_cast<MidiPlayList*>(user); }

// A line of the event log; without its log the reading still happens, the
// notes are what matter.
__attribute__((format(printf, 2, 3))) void logLine(MidiPlayList& p, const char* format, ...) {
  if (!p.log) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(p.log, format, args);
  va_end(args);
}

int onHeader(void* user, uint16_t format, uint16_t tracks, uint16_t division) {
  MidiPlayList& p = tables(user);
  p.trackCount = tracks;
  p.currentTrack = tracks;
  p.ticksPerQuarter = division;
  return 0;
}

int onTrackStart(void* user, int track) {
  MidiPlayList& p = tables(user);
  // trackNext has a slot per track the tables can hold: a later track stops
  // the reading, and the tracks before it play.
  if (track >= kMaxPlayerTracks) {
    p.overflow = MidiPlayList::kTooManyTracks;
    return 1;
  }
  logLine(p, "Track #%d start.\n", track);
  p.currentTrack = track;
  p.trackNext[track] = p.noteEventCount;
  return 0;
}

int onTrackEnd(void* user, int track) {
  MidiPlayList& p = tables(user);
  logLine(p, "Track #%d END.\n", track);
  p.currentTrack = track;
  return 0;
}

// A note-on of velocity 0 and a note-off both end the note: a file may use
// either, and a note left without its end would sound until the sampler is
// reset.
int storeNote(MidiPlayList& p, long time, int channel, int note, int velocity, NoteKind kind) {
  if (p.noteEventCount >= kMaxNoteEvents) {
    p.overflow = MidiPlayList::kTooManyNotes;
    return 1;
  }
  const char* what = kind == kNoteStart ? "NOTE ON" : "NOTE OFF";
  logLine(p, "%6d TRACK:%2d %8ld: %s: ch=%2d, note=%2d, =%4s,vel=%2d", p.noteEventCount, p.currentTrack,
               time, what, channel, note, noteName(note), velocity);
  logLine(p, ".\n");
  // A data byte with its top bit set is no note: sent, it would read as a
  // status byte. It is logged as found and not played.
  if (note > kHighestNote) return 0;
  NoteEvent& e = p.noteEvents[p.noteEventCount++];
  e.kind = kind;
  e.note = static_cast<uint8_t>(note);
  e.time = static_cast<int32_t>(time);
  e.track = p.currentTrack;
  return 0;
}

int onNoteOn(void* user, long time, int channel, int note, int velocity) {
  return storeNote(tables(user), time, channel, note, velocity, velocity > 0 ? kNoteStart : kNoteEnd);
}

int onNoteOff(void* user, long time, int channel, int note, int velocity) {
  return storeNote(tables(user), time, channel, note, velocity, kNoteEnd);
}

int onProgramChange(void* user, long time, int channel, int program) {
  logLine(tables(user), "%8ld: ****PROGRAM CHANGE: ch=%d, num=%d.\n", time, channel, program);
  return 0;
}

int onSequenceNumber(void* user, long time, int number) {
  logLine(tables(user), "%8ld: META seqnum: num=%4d (16 bit).\n", time, number);
  return 0;
}

int onTimeSignature(void* user, long time, int numerator, int denominator, int clocks, int thirtySeconds) {
  logLine(tables(user), "%8ld: META timesig: %d/%d, mclck=%d, m32=%d.\n", time, numerator, denominator,
               clocks, thirtySeconds);
  return 0;
}

}  // namespace

const char* noteName(int note) { return kNoteNames[(note % 12 + 12) % 12]; }

MidiFileCallbacks playListCallbacks() {
  MidiFileCallbacks c;
  c.header = onHeader;
  c.trackStart = onTrackStart;
  c.trackEnd = onTrackEnd;
  c.noteOff = onNoteOff;
  c.noteOn = onNoteOn;
  c.programChange = onProgramChange;
  c.sequenceNumber = onSequenceNumber;
  c.timeSignature = onTimeSignature;
  return c;
}

void MidiPlayList::collect(const char* path, const char* logPath) {
  log = std::fopen(logPath, "wb");
  logLine(*this, "DECODAGE DU FICHIER:%s\n", path);
  noteEventCount = 0;
  trackCount = 0;
  overflow = kFits;
  for (int& next : trackNext) next = 0;

  std::FILE* in = std::fopen(path, "rb");
  if (!in) {
    std::printf("Sorry, could not open file '%s'.\n", path);
  } else {
    int result = readMidiFile(this, in, 0, playListCallbacks());
    if (overflow == kTooManyNotes)
      std::printf("Too many notes in '%s': the first %d are played.\n", path, kMaxNoteEvents);
    else if (overflow == kTooManyTracks)
      std::printf("Too many tracks in '%s': the first %d are played.\n", path, kMaxPlayerTracks);
    else if (result == kMidiFileStopped)
      std::printf("User's event handler stopped parsing '%s'.\n", path);
    else if (result != kMidiFileOk)
      std::printf("Sorry, an error occured: rdmid() = %d.\n", result);
    std::fclose(in);
  }
  std::fflush(stdout);
  if (log) std::fclose(log);
  log = nullptr;
}

void MidiPlayList::merge() {
  const int tracks = tracksInTables();
  playList.reset(new PlayEvent[noteEventCount > 0 ? noteEventCount : 1]);
  int merged = 0;
  for (; merged < noteEventCount; ++merged) {
    int chosen = -1;
    for (int j = 0; j < tracks; ++j) {
      const int k = trackNext[j];
      // A used-up track points at an event of a later track or past the end.
      if (k < 0 || k >= noteEventCount || noteEvents[k].track != j) continue;
      if (chosen < 0 || noteEvents[k].time < noteEvents[trackNext[chosen]].time) chosen = j;
    }
    if (chosen < 0) break;  // every stored event belongs to a merged track; kept as a guard
    const NoteEvent& e = noteEvents[trackNext[chosen]++];
    playList[merged] = PlayEvent{e.kind, e.note, e.time, 0, e.track};
    if (merged > 0) playList[merged - 1].delay = e.time - playList[merged - 1].time;
  }
  if (merged > 0) playList[merged - 1].delay = 0;
  playListCount = merged;
}

bool MidiPlayList::writeListing(const char* listingPath, const char* filePath) const {
  std::FILE* f = std::fopen(listingPath, "wb");
  if (!f) return false;
  std::fprintf(f, "%s\n", filePath);
  for (int i = 0; i < playListCount; ++i) {
    const PlayEvent& e = playList[i];
    std::fprintf(f, "%6d %5d %5d %5d %5d %3s %3d\n", i, e.delay, e.time, e.track, e.note, noteName(e.note), e.kind);
  }
  return std::fclose(f) == 0;
}
