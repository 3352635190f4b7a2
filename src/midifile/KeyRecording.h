// What the recorder captures: every change of the console's played keys,
// with its time, taken by comparing the keyboards' played-key masks between
// passes of the main thread. The MIDI thread only flips bits of those masks,
// as it always does; nothing of the recording runs there.
#pragma once
#include <cstdint>
#include <vector>

#include "midifile/MidiFileWriter.h"

// Keyboards recorded, one track each: keyboard k goes into track k + 1, whose
// notes the player sends back on channel k, the keyboard's own.
constexpr int kRecordedKeyboards = 3;
// The stored file: format 1, the conductor track and one track per keyboard,
// 192 ticks per quarter note at the conductor's 60 quarter notes per minute,
// so one second is 192 ticks.
constexpr uint16_t kRecordFormat = 1;
constexpr uint16_t kRecordTracks = 1 + kRecordedKeyboards;
constexpr uint16_t kRecordDivision = 192;
constexpr int kTicksPerSecond = kRecordDivision;

struct RecordedKey {
  uint32_t ms = 0;       // from the start of the recording
  uint8_t keyboard = 0;  // 0-based
  uint8_t note = 0;      // MIDI note, 36 + key
  uint8_t down = 0;      // 1 pressed, 0 released
};

struct KeyRecording {
  std::vector<RecordedKey> events;
  bool running = false;
  uint64_t startMs = 0;
  uint32_t lastMs = 0;   // time of the last capture, from the start
  // The masks as seen at the last capture (active-low: a 0 bit is a key down).
  uint64_t seen[kRecordedKeyboards] = {};

  // A new recording: what was recorded before is dropped. Keys already held
  // count as pressed at the start.
  void start(uint64_t nowMs);
  void stop(uint64_t nowMs);
  // Compares the masks with the last capture and notes every key that
  // changed. masks holds kRecordedKeyboards masks.
  void capture(const uint64_t* masks, uint64_t nowMs);
};

// Ticks of the stored file for a time in ms from the start of the recording.
uint32_t ticksOf(uint32_t ms);

// The track writer of the stored file: track t holds keyboard t - 1's keys
// as note-ons and note-offs with delta times in ticks; a key still held at
// the end is released at the recording's last time. The writer's userData
// is the KeyRecording.
void writeRecordedTrack(MidiFileWriter& writer, int track);

// Writes the recording as a MIDI file at path, through a temporary file that
// replaces path only once complete. False when nothing could be written.
bool storeRecording(const KeyRecording& recording, const char* path);
