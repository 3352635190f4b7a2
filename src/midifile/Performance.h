// A whole performance at the console: every key of every keyboard, every
// stop and coupler drawn or cancelled, the expression, TACET, the
// transposition and the combination commands, each with its time in
// milliseconds from the start. The capture runs on the main loop once a
// pass and compares what the organ shows with what it saw last pass, so it
// sees every change whatever made it (a touch, the MIDI thread, a piston, a
// script, the replay itself). Nothing is allocated per event: the event
// store is made at the start, big enough for an hour of fast playing, and
// chains a further fixed block when that is full.
//
// The file is a Standard MIDI File, format 1, one tick a millisecond: the
// conductor track, one track per keyboard (its notes on the keyboard's own
// channel, key 0 = note 36), then the registration track with the console's
// own messages (stops and couplers on the stop channel, the expression,
// TACET, the transposition and the general cancel on the command channel)
// and, as sequencer-specific meta events, the combination commands that have
// no single message of their own (a recall, a step, a block cancel, a
// PRESETS or APPEL stop touched).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "organ/Organ.h"

enum PerformanceKind : uint8_t {
  kPerfKey = 1,            // a: keyboard, b: 1 down / 0 up, value: MIDI note
  kPerfStop = 2,           // a: block, b: state byte, c: index in the block, value: stop number
  kPerfExpression = 3,     // value 0..20
  kPerfTransposition = 4,  // value: the transposition
  kPerfTacet = 5,
  kPerfRecall = 6,         // value: combination
  kPerfStep = 7,           // value: +1 or -1
  kPerfGeneralCancel = 8,
  kPerfCancelBlock = 9,    // a: block
  kPerfStopCall = 10,      // a PRESETS or APPEL stop touched; a: block, c: index, value: stop number
};

struct PerformanceEvent {
  uint32_t ms = 0;     // from the start of the recording
  int16_t value = 0;
  uint8_t kind = 0;
  uint8_t a = 0;
  uint8_t b = 0;
  uint8_t c = 0;
};

// Events in fixed blocks: appending never moves an event and never copies
// the store. Blocks made at reset() stay for the next recording.
class PerformanceEvents {
 public:
  static constexpr size_t kBlockEvents = size_t{1} << 16;
  // An hour of fast playing: 70 changes a second, chords and stops included.
  static constexpr size_t kReservedBlocks = 4;

  PerformanceEvents();
  // Empties the store, keeping the reserved blocks.
  void reset();
  // Appends one event; a further block is made (once per kBlockEvents) when
  // the store is full, so no event is ever lost.
  void push(const PerformanceEvent& e) {
    if (count_ == capacity_) grow();
    blocks_[count_ / kBlockEvents][count_ % kBlockEvents] = e;
    ++count_;
  }
  size_t size() const { return count_; }
  const PerformanceEvent& operator[](size_t i) const { return blocks_[i / kBlockEvents][i % kBlockEvents]; }
  // Bytes held by the store.
  size_t bytes() const { return capacity_ * sizeof(PerformanceEvent); }

 private:
  void grow();
  std::vector<std::unique_ptr<PerformanceEvent[]>> blocks_;
  size_t count_ = 0;
  size_t capacity_ = 0;
};

// The capture. Main loop only.
struct PerformanceRecorder {
  PerformanceEvents events;
  bool running = false;
  uint64_t startMs = 0;
  uint32_t lastMs = 0;  // time of the last capture, then the length once stopped
  // What the last capture saw: key masks (active-low), stop state bytes in
  // panel order, the announced expression, the transposition.
  int keyboards = 0;
  uint64_t seenKeys[kKeyboardSlots] = {};
  std::unique_ptr<uint8_t[]> seenStops;
  int stopCount = 0;
  int seenExpression = -1;
  int seenTransposition = 0;

  // A new recording of organ: the registration in force comes first (every
  // stop and coupler, the expression once announced, the transposition),
  // then the keys already held. Allocates only here.
  void start(Organ& organ, uint64_t nowMs);
  // Compares the organ with the last capture and keeps every change.
  void capture(Organ& organ, uint64_t nowMs);
  // A command an organ action carried out (see ActionHooks), kept at the
  // time of the pass it ran in.
  void note(uint8_t kind, int value, int a, int c, uint64_t nowMs);
  void stop(uint64_t nowMs);
};

// Track layout of a recorded file with keyboards keyboards: track 0 the
// conductor, 1..keyboards the keyboards, keyboards + 1 the registration.
constexpr uint16_t kPerformanceDivision = 1000;  // one tick a millisecond at 60 quarters a minute

// Writes the recording as a new file in folder, named after the local date
// and time of its start (2026-12-15_20-31-07.mid, then _2, _3 … when that
// name is taken), through a temporary file linked to its name only once
// complete, so that nothing is ever overwritten. Returns the path, or an
// empty string when it could not be written.
std::string writePerformanceFile(const PerformanceRecorder& recording, int keyboards, const std::string& folder,
                                 long long startEpochSeconds);

// A performance read back for replay: events sorted by time, stops resolved
// against the organ. What the organ lacks is skipped and counted.
struct LoadedPerformance {
  std::vector<PerformanceEvent> events;
  uint32_t lengthMs = 0;
  int skippedKeyboardNotes = 0;   // notes of a keyboard the organ does not have
  int lowestMissingKeyboard = -1;
  int skippedNotes = 0;           // notes outside the keyboards' range
  int skippedStops = 0;           // stops or couplers the organ does not have
  int skippedOther = 0;           // commands naming a combination or block the organ lacks
  int readerResult = 0;           // the reader's result code (kMidiFileOk when whole)
};

// Reads any Standard MIDI File for replay on organ. False when the file
// cannot be opened or is broken (nothing is played); message then says why,
// in French.
bool loadPerformance(Organ& organ, const char* path, LoadedPerformance& out, std::string& message);

// The skipped parts of a load as one French line (empty when nothing was
// skipped), for the load log.
std::string skippedSummary(const LoadedPerformance& p, const char* path);
