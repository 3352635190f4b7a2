// The capture of a performance: the event store and the recorder that
// compares the organ with what it saw last pass. Main loop only.
#include "midifile/Performance.h"

#include <algorithm>
#include <memory>

#include "midi/MidiProtocol.h"

// ---- The event store ----

PerformanceEvents::PerformanceEvents() { blocks_.reserve(64); }

void PerformanceEvents::reset() {
  // Blocks that grow() added during a long recording are freed here, which brings the capacity
  // back to 4 * 65536 = 262144 events. Old events are not wiped: count_ alone tells which slots
  // are valid.
  if (blocks_.size() > kReservedBlocks) blocks_.resize(kReservedBlocks);
  while (blocks_.size() < kReservedBlocks) blocks_.push_back(std::make_unique<PerformanceEvent[]>(kBlockEvents));
  capacity_ = blocks_.size() * kBlockEvents;
  count_ = 0;
}

// push() calls this before it writes. With the four reserved blocks full, the new one becomes
// blocks_[4], and event 262144 goes into its slot 0.
void PerformanceEvents::grow() {
  blocks_.push_back(std::make_unique<PerformanceEvent[]>(kBlockEvents));
  capacity_ += kBlockEvents;
}

// ---- The capture ----

namespace {

uint32_t since(const PerformanceRecorder& r, uint64_t nowMs) {
  // The subtraction is unsigned: a time before the start would wrap to a huge value, so it counts
  // as 0.
  return nowMs > r.startMs ? static_cast<uint32_t>(nowMs - r.startMs) : 0;
}

void pushStop(PerformanceRecorder& r, uint32_t ms, int block, int index, const Stop& s, uint8_t state) {
  PerformanceEvent e;
  e.ms = ms;
  e.kind = kPerfStop;
  e.a = static_cast<uint8_t>(block);
  e.b = state;
  e.c = static_cast<uint8_t>(index);
  // A number too big for 16 bits is pinned to the nearest limit instead of wrapping into another
  // stop's number: 40000 is kept as 32767.
  e.value = static_cast<int16_t>(std::clamp(s.stopNumber, -32768, 32767));
  r.events.push(e);
}

void pushValue(PerformanceRecorder& r, uint32_t ms, uint8_t kind, int value) {
  PerformanceEvent e;
  e.ms = ms;
  e.kind = kind;
  e.value = static_cast<int16_t>(value);
  r.events.push(e);
}

void captureKeys(PerformanceRecorder& r, Organ& o, uint32_t ms) {
  for (int k = 0; k < r.keyboards; ++k) {
    const uint64_t mask = playedKeys(o, k);
    // The XOR leaves a 1 for each key that differs from the last pass, pressed or released alike.
    uint64_t changed = mask ^ r.seenKeys[k];
    if (changed == 0) continue;
    r.seenKeys[k] = mask;
    while (changed) {
      const int key = __builtin_ctzll(changed);
      // Clears the lowest set bit, so keys come out in ascending order: 0b10100 gives key 2, then
      // key 4, then ends the loop. The loop's test also keeps zero away from __builtin_ctzll,
      // whose result is undefined for it.
      changed &= changed - 1;
      PerformanceEvent e;
      e.ms = ms;
      e.kind = kPerfKey;
      e.a = static_cast<uint8_t>(k);
      e.b = (mask >> key & 1) == 0 ? 1 : 0;
      e.value = static_cast<int16_t>(kLowestNote + key);
      r.events.push(e);
    }
  }
}

}  // namespace

void PerformanceRecorder::start(Organ& o, uint64_t nowMs) {
  events.reset();
  startMs = nowMs;
  lastMs = 0;
  running = true;
  keyboards = std::min<int>(o.keyboardCount, kKeyboardSlots);
  stopCount = 0;
  for (int b = 0; o.stopBlocks && b < o.blockCount; ++b) stopCount += o.stopBlocks[b].stopCount;
  seenStops = std::make_unique<uint8_t[]>(stopCount > 0 ? stopCount : 1);
  // The registration in force, every stop and coupler, drawn or not, so a
  // replay starts from exactly this panel.
  int n = 0;
  for (int b = 0; o.stopBlocks && b < o.blockCount; ++b) {
    StopBlock& blk = o.stopBlocks[b];
    for (int i = 0; i < blk.stopCount; ++i, ++n) {
      const uint8_t state = blk.stops[i].stateByte.load(std::memory_order_relaxed);
      seenStops[n] = state;
      pushStop(*this, 0, b, i, blk.stops[i], state);
    }
  }
  seenExpression = o.expressionSent;
  if (seenExpression >= 0) pushValue(*this, 0, kPerfExpression, seenExpression);
  seenTransposition = o.transposition.load(std::memory_order_relaxed);
  pushValue(*this, 0, kPerfTransposition, seenTransposition);
  // Keys already held are pressed at the start.
  for (uint64_t& m : seenKeys) m = kAllReleased;
  // With all keys marked released, the comparison gives a press for each held key and no releases.
  // Masks left from an earlier recording would hide keys held since then.
  captureKeys(*this, o, 0);
}

void PerformanceRecorder::capture(Organ& o, uint64_t nowMs) {
  if (!running) return;
  const uint32_t ms = since(*this, nowMs);
  lastMs = ms;
  captureKeys(*this, o, ms);
  int n = 0;
  for (int b = 0; o.stopBlocks && b < o.blockCount; ++b) {
    StopBlock& blk = o.stopBlocks[b];
    // n must follow the same block and stop order as in start(), since it pairs each stop with its
    // byte in seenStops. The stopCount bound keeps it inside that array.
    for (int i = 0; i < blk.stopCount && n < stopCount; ++i, ++n) {
      const uint8_t state = blk.stops[i].stateByte.load(std::memory_order_relaxed);
      if (state == seenStops[n]) continue;
      seenStops[n] = state;
      pushStop(*this, ms, b, i, blk.stops[i], state);
    }
  }
  if (o.expressionSent != seenExpression && o.expressionSent >= 0) {
    seenExpression = o.expressionSent;
    pushValue(*this, ms, kPerfExpression, seenExpression);
  }
  // Read once, so that the value compared, remembered and recorded is the same even if it changes
  // meanwhile.
  const int t = o.transposition.load(std::memory_order_relaxed);
  if (t != seenTransposition) {
    seenTransposition = t;
    pushValue(*this, ms, kPerfTransposition, t);
  }
}

void PerformanceRecorder::note(uint8_t kind, int value, int a, int c, uint64_t nowMs) {
  // Outside a recording nothing is appended, so a stopped recording keeps its events unchanged
  // until the next start().
  if (!running) return;
  PerformanceEvent e;
  e.ms = since(*this, nowMs);
  e.kind = kind;
  e.value = static_cast<int16_t>(value);
  e.a = static_cast<uint8_t>(a);
  e.c = static_cast<uint8_t>(c);
  events.push(e);
}

void PerformanceRecorder::stop(uint64_t nowMs) {
  // A repeated stop must not stretch the length set by the first one.
  if (!running) return;
  lastMs = since(*this, nowMs);
  running = false;
}
