// Memory for buffers of megabytes: a window's surface (2560 x 740 pixels is
// 7.5 MB), a background picture. Such a buffer is touched page after page
// the first time it is decoded or drawn, and on a 4 KB page that is two
// thousand faults, most of a cold start. Mapped on a 2 MB boundary with the
// kernel asked for transparent huge pages, it takes a handful. Fresh memory
// is zeros. Smaller buffers stay with the ordinary allocator, which does not
// round them up to 2 MB.
#pragma once
#include <cstddef>
#include <memory>
#include <new>

namespace platform {

constexpr size_t kHugePage = size_t{2} << 20;

inline size_t largeMapping(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

// At least `bytes` (kHugePage or more) of zeroed memory on a huge-page
// boundary, largeMapping(bytes) long; nullptr when the system has none.
void* mapLarge(size_t bytes);
void unmapLarge(void* p, size_t bytes);

// A vector's allocator with the rule above: kHugePage or more is mapped,
// less comes from std::allocator.
template <typename T>
struct LargeAllocator {
  using value_type = T;
  LargeAllocator() = default;
  template <typename U>
  LargeAllocator(const LargeAllocator<U>&) {}
  T* allocate(size_t n) {
    if (n * sizeof(T) < kHugePage) return std::allocator<T>().allocate(n);
    if (void* p = mapLarge(n * sizeof(T))) return static_cast<T*>(p);
    throw std::bad_alloc();
  }
  void deallocate(T* p, size_t n) {
    if (n * sizeof(T) < kHugePage) std::allocator<T>().deallocate(p, n);
    else unmapLarge(p, n * sizeof(T));
  }
  friend bool operator==(const LargeAllocator&, const LargeAllocator&) { return true; }
};

}  // namespace platform
