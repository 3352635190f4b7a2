#include "platform/LargeMemory.h"

#include <sys/mman.h>

#include <cstdint>

namespace platform {

void* mapLarge(size_t bytes) {
  const size_t mapped = largeMapping(bytes);
  // One huge page more than needed, then the ends trimmed so that the
  // buffer starts on a huge-page boundary.
  const size_t reserved = mapped + kHugePage;
  void* p = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(p);
  const uintptr_t aligned = (start + kHugePage - 1) & ~(uintptr_t{kHugePage} - 1);
  if (aligned > start) munmap(p, aligned - start);
  const uintptr_t end = start + reserved;
  if (end > aligned + mapped) munmap(reinterpret_cast<void*>(aligned + mapped), end - aligned - mapped);
  void* buffer = reinterpret_cast<void*>(aligned);
  // Refused on kernels without transparent huge pages: plain pages then.
  madvise(buffer, mapped, MADV_HUGEPAGE);
  return buffer;
}

void unmapLarge(void* p, size_t bytes) {
  if (p) munmap(p, largeMapping(bytes));
}

}  // namespace platform
