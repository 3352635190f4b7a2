#include "gfx/ByteRing.h"

ByteRing::ByteRing(int capacity) : data(new uint8_t[capacity > 1 ? capacity : 2]()), size(capacity > 1 ? capacity : 2) {}

void ByteRing::put(uint8_t b) {
  data[writePos] = b;
  if (++writePos == size) writePos = 0;
  // Full: the oldest byte gives way, never the new one.
  if (writePos == readPos) get();
}

uint8_t ByteRing::get() {
  uint8_t b = data[readPos];
  if (++readPos == size) readPos = 0;
  return b;
}
