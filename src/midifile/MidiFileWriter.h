// Standard MIDI File writer: a header chunk, for format 1 a conductor track
// (60 quarter notes per minute, 4/4), then one track chunk per further track
// whose events come from the trackWriter hook. Each track chunk is written
// with a placeholder length and patched once the track is complete, so the
// output must be able to go back (a regular file, not a pipe).
#pragma once
#include <cstdint>
#include <cstdio>

struct MidiFileWriter {
  // Hooks, kept between calls. trackWriter writes the delta-timed events of
  // track chunk `track` (1 .. tracks - 1) through the put operations below;
  // errorHook receives the writer's error texts. Either may be null.
  void* userData = nullptr;
  void (*trackWriter)(MidiFileWriter& writer, int track) = nullptr;
  void (*errorHook)(void* userData, const char* message) = nullptr;

  // Output of the call in progress, and the bytes put into the current track
  // chunk so far (its length once the track is complete).
  std::FILE* output = nullptr;
  uint32_t bytesInTrack = 0;
  // Set by writeMidiFile when a track length could not be patched.
  bool repositionFailed = false;

  // Event writers for a track writer; every byte goes through putByte.
  void putByte(uint8_t byte);
  void putTag(const char* fourLetters);
  void put32(uint32_t value);
  void put16(uint16_t value);
  // A delta time or length as a variable-length quantity (1 to 4 bytes).
  void putVariableLength(uint32_t value);
  // Delta 0, FF 51 03 and three tempo bytes.
  void putTempo(uint32_t microsecondsPerQuarter);
  // Delta 0, FF 58 04: numerator, power of two of the denominator, MIDI clocks
  // per metronome click, 32nd notes per quarter note.
  void putTimeSignature(uint8_t numerator, uint8_t denominatorPower, uint8_t clocksPerClick,
                        uint8_t thirtySecondsPerQuarter);
  // 00 FF 2F 00.
  void putEndOfTrack();
};

// Writes the whole file at output's current position. A missing track writer
// is reported to the error hook and writing goes on (each track chunk then
// holds only its end of track). A failed repositioning is reported too, sets
// repositionFailed and ends the writing: on an output that cannot tell its
// position (a pipe) the track chunk is not begun, so what was written is a
// true prefix of the file; when going back fails on a regular file (a write
// error), the output is damaged and the caller must discard it, which
// writeMidiFileAtomically does. The caller opens output for binary writing
// and closes it.
void writeMidiFile(MidiFileWriter& writer, uint16_t format, uint16_t tracks, uint16_t division,
                   std::FILE* output);

// Writes the file so that the old one at path stays whole until the new one is
// complete: writeMidiFile into path + ".tmp", flushed to disk, renamed over
// path. False (and the temporary removed, path untouched) when the temporary
// cannot be created, when the error hook reported a failed repositioning, or on
// any write error.
bool writeMidiFileAtomically(MidiFileWriter& writer, uint16_t format, uint16_t tracks,
                             uint16_t division, const char* path);
