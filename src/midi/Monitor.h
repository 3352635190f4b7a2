// The input monitor: the messages received while its window is open travel
// from the MIDI thread to the main loop in a ring, and the main loop shows
// one of them per pass as a line of text in the console's own words.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

// Whole 3-byte messages, one writer (the MIDI thread) and one reader (the
// main loop). A message is stored as one word and published by the write
// count, so the reader never sees part of one. When the ring is full the new
// message is dropped: the writer never touches the read position.
struct MonitorRing {
  static constexpr unsigned kCapacity = 128;  // a power of two
  static_assert((kCapacity & (kCapacity - 1)) == 0);

  uint32_t slots[kCapacity] = {};
  std::atomic<unsigned> written{0};
  std::atomic<unsigned> taken{0};

  // Writer only. False when the ring is full and the message was dropped.
  bool put(uint8_t status, uint8_t data1, uint8_t data2) {
    const unsigned w = written.load(std::memory_order_relaxed);
    if (w - taken.load(std::memory_order_acquire) >= kCapacity) return false;
    slots[w & (kCapacity - 1)] = status | static_cast<uint32_t>(data1) << 8 | static_cast<uint32_t>(data2) << 16;
    written.store(w + 1, std::memory_order_release);
    return true;
  }
  // Reader only.
  bool take(uint8_t& status, uint8_t& data1, uint8_t& data2) {
    const unsigned t = taken.load(std::memory_order_relaxed);
    if (t == written.load(std::memory_order_acquire)) return false;
    const uint32_t m = slots[t & (kCapacity - 1)];
    taken.store(t + 1, std::memory_order_release);
    status = m & 0xFF;
    data1 = (m >> 8) & 0xFF;
    data2 = (m >> 16) & 0xFF;
    return true;
  }
  bool isEmpty() const {
    return taken.load(std::memory_order_relaxed) == written.load(std::memory_order_acquire);
  }
  // Reader only: forgets every waiting message.
  void clear() { taken.store(written.load(std::memory_order_acquire), std::memory_order_release); }
};

// The monitor line of one message (Windows-1252), empty for a message the
// monitor does not name. size must leave room for the longest line (80).
void monitorText(uint8_t status, uint8_t data1, uint8_t data2, char* text, size_t size);
