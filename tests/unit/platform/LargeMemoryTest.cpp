// A picture's pixels crossing the huge-page size both ways: each buffer must
// go back to the allocator it came from, with its contents carried over.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/LargeMemory.h"

namespace {

TEST(LargeMemory, VectorGrowsAndShrinksAcrossTheHugePageSize) {
  std::vector<uint32_t, platform::LargeAllocator<uint32_t>> v;
  const size_t large = platform::kHugePage / sizeof(uint32_t) * 3 + 7;  // 6 MB and a bit
  for (size_t i = 0; i < large; ++i) v.push_back(static_cast<uint32_t>(i));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(v.data()) % platform::kHugePage, 0u);
  EXPECT_EQ(v[large - 1], large - 1);
  v.resize(100);
  v.shrink_to_fit();
  EXPECT_EQ(v[99], 99u);
  v.assign(large, 0x808080);
  EXPECT_EQ(v.front(), 0x808080u);
  EXPECT_EQ(v.back(), 0x808080u);
  auto copy = v;
  EXPECT_EQ(copy, v);
}

}  // namespace
