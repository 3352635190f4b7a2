#include "platform/Random.h"

#include <sys/random.h>

#include <cerrno>

namespace platform {

bool randomBytes(void* out, size_t size) {
  auto* p = static_cast<unsigned char*>(out);
  while (size > 0) {
    const ssize_t n = ::getrandom(p, size, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool randomBelow(uint32_t bound, uint32_t& value) {
  // Draws above the last whole multiple of bound are thrown away, so that
  // every result is equally likely.
  const uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
  for (;;) {
    uint32_t r;
    if (!randomBytes(&r, sizeof r)) return false;
    if (r < limit) {
      value = r % bound;
      return true;
    }
  }
}

}  // namespace platform
