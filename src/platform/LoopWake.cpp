#include "platform/LoopWake.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace platform {

namespace {

std::atomic<int> gWakeFd{-1};
// Set by the first wake of a burst, cleared by the loop when it takes it.
std::atomic<bool> gWakePending{false};

}  // namespace

void openLoopWake() {
  if (gWakeFd.load(std::memory_order_acquire) >= 0) return;
  gWakeFd.store(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC), std::memory_order_release);
}

void wakeMainLoop() {
  if (gWakePending.exchange(true, std::memory_order_acq_rel)) return;
  const int fd = gWakeFd.load(std::memory_order_acquire);
  if (fd < 0) return;
  const uint64_t one = 1;
  // Non-blocking: a full counter (never reached) only means a wake is pending.
  [[maybe_unused]] ssize_t n = ::write(fd, &one, sizeof one);
}

bool takeLoopWake() {
  const int fd = gWakeFd.load(std::memory_order_acquire);
  if (fd >= 0) {
    uint64_t count;
    [[maybe_unused]] ssize_t n = ::read(fd, &count, sizeof count);
  }
  // Emptied first, then cleared: a message handled after the clear writes
  // the descriptor again, and one handled before it is seen by the pass
  // that follows (the exchange pairs with the handler's).
  return gWakePending.exchange(false, std::memory_order_acq_rel);
}

bool loopWakePending() { return gWakePending.load(std::memory_order_acquire); }

int loopWakeFd() { return gWakeFd.load(std::memory_order_acquire); }

}  // namespace platform
