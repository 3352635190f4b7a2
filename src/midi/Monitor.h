// The input monitor: the messages received while its window is open travel
// from the MIDI thread to the main loop in a ring, and the main loop shows
// one of them per pass as a line of text in the console's own words.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/SpscRing.h"

// Whole 3-byte messages, one writer (the MIDI thread) and one reader (the
// main loop). A message is stored as one word, so the reader never sees part
// of one. When the ring is full the new message is dropped: the writer never
// touches the read position.
struct MonitorRing {
  static constexpr unsigned kCapacity = 128;  // a power of two

  platform::SpscRing<uint32_t, kCapacity> ring;

  // Writer only. False when the ring is full and the message was dropped.
  bool put(uint8_t status, uint8_t data1, uint8_t data2) {
    return ring.put(status | static_cast<uint32_t>(data1) << 8 | static_cast<uint32_t>(data2) << 16);
  }
  // Reader only.
  bool take(uint8_t& status, uint8_t& data1, uint8_t& data2) {
    uint32_t m;
    if (!ring.take(m)) return false;
    status = m & 0xFF;
    data1 = (m >> 8) & 0xFF;
    data2 = (m >> 16) & 0xFF;
    return true;
  }
  bool isEmpty() const { return ring.isEmpty(); }
  // Reader only: forgets every waiting message.
  void clear() { ring.clear(); }
};

// The monitor line of one message (Windows-1252), empty for a message the
// monitor does not name. size must leave room for the longest line (80).
void monitorText(uint8_t status, uint8_t data1, uint8_t data2, char* text, size_t size);
