// A ring of fixed-size values with one writer and one reader, which may be
// on different threads (the MIDI thread and the main loop). The capacity is a
// power of two and the indices are free-running atomics, so full and empty
// never look alike and the writer never touches the read index. A value is
// written whole before the write index publishes it, so the reader never sees
// part of one; when the ring is full the new value is dropped. No lock, no
// allocation: safe on the MIDI thread.
#pragma once
#include <atomic>

namespace platform {

template <typename T, unsigned Capacity>
struct SpscRing {
  static_assert(Capacity > 0 && (Capacity & (Capacity - 1)) == 0, "the capacity is a power of two");
  static constexpr unsigned kCapacity = Capacity;

  T slots[Capacity] = {};
  std::atomic<unsigned> written{0};
  std::atomic<unsigned> taken{0};

  // Writer only. False when the ring is full and the value was dropped.
  bool put(const T& value) {
    const unsigned w = written.load(std::memory_order_relaxed);
    if (w - taken.load(std::memory_order_acquire) >= Capacity) return false;
    slots[w & (Capacity - 1)] = value;
    written.store(w + 1, std::memory_order_release);
    return true;
  }
  // Writer only: the value written in its slot by fill(T&), whole before it
  // is published, without a copy (for values of some size written often).
  // False when the ring is full and nothing was written.
  template <typename Fill>
  bool emplace(Fill&& fill) {
    const unsigned w = written.load(std::memory_order_relaxed);
    if (w - taken.load(std::memory_order_acquire) >= Capacity) return false;
    fill(slots[w & (Capacity - 1)]);
    written.store(w + 1, std::memory_order_release);
    return true;
  }
  // Reader only. False when the ring is empty.
  bool take(T& value) {
    const unsigned t = taken.load(std::memory_order_relaxed);
    if (t == written.load(std::memory_order_acquire)) return false;
    value = slots[t & (Capacity - 1)];
    taken.store(t + 1, std::memory_order_release);
    return true;
  }
  // Reader only: values waiting.
  unsigned count() const {
    return written.load(std::memory_order_acquire) - taken.load(std::memory_order_relaxed);
  }
  bool isEmpty() const {
    return taken.load(std::memory_order_relaxed) == written.load(std::memory_order_acquire);
  }
  // Reader only: forgets every waiting value.
  void clear() { taken.store(written.load(std::memory_order_acquire), std::memory_order_release); }
};

}  // namespace platform
