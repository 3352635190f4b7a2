/*
 * Turns successive snapshots of the key masks into one list of timed presses and releases, then
 * writes that list as a MIDI file. Captures count only between start and stop, and stop fixes the
 * end time. storeRecording passes the recording to the writer through userData, and
 * writeRecordedTrack filters the shared list by keyboard for each track.
 */
#include "midifile/KeyRecording.h"

namespace {

constexpr int kLowestKeyNote = 36;   // key 0 of every keyboard
constexpr uint8_t kNoteOnStatus = 0x90;
constexpr uint8_t kNoteOffStatus = 0x80;
constexpr uint8_t kOnVelocity = 100;
constexpr uint8_t kOffVelocity = 64;
constexpr uint64_t kNothingHeld = ~uint64_t{0};
// Room made at the start of a recording: an hour of fast playing without
// the list growing while the organist plays.
constexpr size_t kReservedEvents = 1 << 16;

void ignoreError(void*, const char*) {}

}  // namespace

void KeyRecording::start(uint64_t nowMs) {
  events.clear();
  events.reserve(kReservedEvents);
  // Seeding with all keys released makes the first capture report keys already held as presses.
  for (uint64_t& m : seen) m = kNothingHeld;
  startMs = nowMs;
  lastMs = 0;
  running = true;
}

void KeyRecording::stop(uint64_t nowMs) {
  if (!running) return;
  lastMs = static_cast<uint32_t>(nowMs - startMs);
  running = false;
}

void KeyRecording::capture(const uint64_t* masks, uint64_t nowMs) {
  if (!running) return;
  const uint32_t ms = static_cast<uint32_t>(nowMs - startMs);
  lastMs = ms;
  for (int k = 0; k < kRecordedKeyboards; ++k) {
    // XOR leaves a 1 for each changed key, taken lowest first below. If only bit 4 fell from 1 to
    // 0, key is 4 and the event is a press of note 40.
    uint64_t changed = masks[k] ^ seen[k];
    if (changed == 0) continue;
    seen[k] = masks[k];
    while (changed) {
      const int key = __builtin_ctzll(changed);
      changed &= changed - 1;
      const uint8_t down = (masks[k] >> key & 1) == 0;
      events.push_back(RecordedKey{ms, static_cast<uint8_t>(k), static_cast<uint8_t>(kLowestKeyNote + key), down});
    }
  }
}

uint32_t ticksOf(uint32_t ms) {
  // Adding 500 rounds to the nearest tick: 3 ms gives 1076 / 1000 = 1. In 32 bits the product
  // would overflow after about six hours.
  return static_cast<uint32_t>((static_cast<uint64_t>(ms) * kTicksPerSecond + 500) / 1000);
}

void writeRecordedTrack(MidiFileWriter& w, int track) {
  const KeyRecording& r = *static_cast<const KeyRecording*>(w.userData);
  const int keyboard = track - 1;
  if (keyboard < 0 || keyboard >= kRecordedKeyboards) return;
  const uint8_t channel = static_cast<uint8_t>(keyboard);
  uint32_t lastTick = 0;
  auto put = [&](uint32_t ms, uint8_t status, uint8_t note, uint8_t velocity) {
    const uint32_t tick = ticksOf(ms);
    // Subtracting rounded absolute ticks keeps rounding errors from adding up over the track.
    // Times must not decrease, or the unsigned difference wraps.
    w.putVariableLength(tick - lastTick);
    lastTick = tick;
    w.putByte(status | channel);
    w.putByte(note);
    w.putByte(velocity);
  };
  uint64_t held = kNothingHeld;   // active-low like the key masks
  for (const RecordedKey& e : r.events) {
    if (e.keyboard != keyboard) continue;
    const int key = e.note - kLowestKeyNote;
    if (e.down) {
      put(e.ms, kNoteOnStatus, e.note, kOnVelocity);
      held &= ~(uint64_t{1} << key);
    } else {
      put(e.ms, kNoteOffStatus, e.note, kOffVelocity);
      held |= uint64_t{1} << key;
    }
  }
  // A key held when the recording ended is released there, so the file
  // leaves no note sounding.
  for (uint64_t down = ~held; down; down &= down - 1)
    put(r.lastMs, kNoteOffStatus, static_cast<uint8_t>(kLowestKeyNote + __builtin_ctzll(down)), kOffVelocity);
}

bool storeRecording(const KeyRecording& recording, const char* path) {
  MidiFileWriter writer;
  // writeRecordedTrack takes the pointer back as const, so the recording is only read.
  writer.userData = const_cast<KeyRecording*>(&recording);
  writer.trackWriter = writeRecordedTrack;
  writer.errorHook = ignoreError;
  return writeMidiFileAtomically(writer, kRecordFormat, kRecordTracks, kRecordDivision, path);
}
