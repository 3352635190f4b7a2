#include "gfx/ByteRing.h"

ByteRing::ByteRing(int capacity)
    : limit(static_cast<unsigned>((capacity > 1 ? (capacity < kMaxCapacity ? capacity : kMaxCapacity) : 2) - 1)) {}

void ByteRing::put(uint8_t b) {
  // Full: the oldest byte gives way, never the new one.
  if (ring.count() >= limit) get();
  ring.put(b);
}

uint8_t ByteRing::get() {
  uint8_t b = 0;
  ring.take(b);
  return b;
}
