// Standard MIDI File reader: one sequential pass over an "MThd" header chunk
// and its "MTrk" track chunks, every event handed to a table of callbacks.
// The reader keeps no event list; the player builds its own from the calls.
#pragma once
#include <cstdint>
#include <cstdio>

// One entry per kind of event, in this order. Every callback gets the caller's
// user data first and returns 0 to go on; any other value stops the reader
// (result 1). "time" is the event's absolute time in ticks from the start of
// its track (0 .. 2147483647). Data pointers are never null but are valid only
// during the call: the reader reuses its buffer and releases it at the end.
// A null entry is replaced by a default that returns 0 (the sequence-number
// default also prints its line on standard output).
struct MidiFileCallbacks {
  int (*header)(void* user, uint16_t format, uint16_t trackCount, uint16_t division) = nullptr;
  int (*trackStart)(void* user, int track) = nullptr;
  int (*trackEnd)(void* user, int track) = nullptr;
  int (*noteOff)(void* user, long time, int channel, int note, int velocity) = nullptr;
  // Velocity 0 is passed as it is: telling it from a note-off is the user's choice.
  int (*noteOn)(void* user, long time, int channel, int note, int velocity) = nullptr;
  int (*polyPressure)(void* user, long time, int channel, int note, int pressure) = nullptr;
  int (*controlChange)(void* user, long time, int channel, int controller, int value) = nullptr;
  int (*programChange)(void* user, long time, int channel, int program) = nullptr;
  int (*channelPressure)(void* user, long time, int channel, int pressure) = nullptr;
  // value = second data byte x 128 + first data byte - 8192.
  int (*pitchBend)(void* user, long time, int channel, int value) = nullptr;
  // The data starts with the F0 byte; length counts it. With packets, the
  // first packet and all its continuations in one call.
  int (*systemExclusive)(void* user, long time, long length, const uint8_t* data) = nullptr;
  // Meta events. Fields the event is too short to hold read as 0.
  int (*sequenceNumber)(void* user, long time, int number) = nullptr;
  // Types 0x01-0x0F; a zero byte follows the text and is not counted in length.
  int (*text)(void* user, long time, int type, long length, const char* text) = nullptr;
  int (*endOfTrack)(void* user, long time) = nullptr;
  int (*tempo)(void* user, long time, long microsecondsPerQuarter) = nullptr;
  int (*smpteOffset)(void* user, long time, int hours, int minutes, int seconds, int frames,
                     int fractionalFrames) = nullptr;
  // denominator is the note value itself (4 for a quarter), not its power of two.
  int (*timeSignature)(void* user, long time, int numerator, int denominator, int clocksPerClick,
                       int thirtySecondsPerQuarter) = nullptr;
  // sharpsOrFlats is signed (-7 .. 7); minor is 0 for major, 1 for minor.
  int (*keySignature)(void* user, long time, int sharpsOrFlats, int minor) = nullptr;
  int (*sequencerSpecific)(void* user, long time, long length, const uint8_t* data) = nullptr;
  int (*otherMeta)(void* user, long time, int type, long length, const uint8_t* data) = nullptr;
  // An F7 event that does not continue a system exclusive: bytes sent as they are.
  int (*escape)(void* user, long time, long length, const uint8_t* data) = nullptr;
};

// Result codes of readMidiFile.
enum MidiFileResult : int {
  kMidiFileOk = 0,              // the whole file was read
  kMidiFileStopped = 1,         // a callback returned a value other than 0
  kMidiFileEndOfInput = 2,      // the input ended early (end of file or read error)
  kMidiFileChunkTooShort = 3,   // a chunk ended before the data that must follow
  kMidiFileBadTag = 4,          // first chunk not "MThd", or a later one not "MTrk"
  kMidiFileBadStatus = 5,       // F1-F6, F8-FE, or a data byte after a meta/sysex/escape
  kMidiFileSysexPending = 6,    // another event while a sysex waits for its continuation
  kMidiFileNoStatus = 7,        // a data byte before any status byte of the track
  kMidiFileTooLarge = 8,        // quantity over 4 bytes, time or data past 2147483647
  kMidiFileNoMemory = 9,        // the data buffer could not grow
};

// Reads a whole Standard MIDI File from input, from its current position,
// strictly sequentially: a pipe or standard input works like a regular file.
// The caller opens input in binary mode and closes it afterwards. When packets
// is not 0, a system exclusive that does not end with F7 continues in the
// following F7 events (the console passes 0). Returns a MidiFileResult code;
// callbacks already made are not undone, so a user collecting events keeps
// those before the failure.
int readMidiFile(void* user, std::FILE* input, int16_t packets, const MidiFileCallbacks& callbacks);
