#pragma once
// The one clock of the console: milliseconds of the monotonic clock. The
// main loop's deadlines, the window system's waits and timers and the MIDI
// device checks all count in it, so that a deadline worked out by one is
// understood by the others.
#include <chrono>
#include <cstdint>

namespace platform {

inline uint64_t steadyMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

inline uint64_t steadyUs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace platform
