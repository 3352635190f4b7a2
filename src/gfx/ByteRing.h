// Fixed-capacity byte ring that drops its oldest byte when full. Used for the
// typed keys (main thread only, so it is both the ring's writer and its
// reader). It holds at most capacity - 1 bytes, capacity from 2 to 256.
#pragma once
#include <cstdint>

#include "platform/SpscRing.h"

struct ByteRing {
  static constexpr int kMaxCapacity = 256;

  platform::SpscRing<uint8_t, kMaxCapacity> ring;
  unsigned limit = 1;  // bytes held at most

  explicit ByteRing(int capacity);
  void put(uint8_t b);
  // 0 when the ring is empty.
  uint8_t get();
  bool isEmpty() const { return ring.isEmpty(); }
};
