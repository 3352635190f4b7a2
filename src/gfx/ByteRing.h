// Fixed-capacity byte ring that drops its oldest byte when full. Used for the
// typed keys (main thread only). It holds at most size - 1 bytes.
#pragma once
#include <cstdint>
#include <memory>

struct ByteRing {
  std::unique_ptr<uint8_t[]> data;
  int writePos = 0;
  int readPos = 0;
  int size = 0;

  explicit ByteRing(int capacity);
  void put(uint8_t b);
  uint8_t get();
  bool isEmpty() const { return readPos == writePos; }
};
