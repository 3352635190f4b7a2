// Unpredictable bytes from the kernel (getrandom), for the remote's pairing
// codes and tokens.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

// Fills size bytes; false only when the kernel gives none (then the caller
// must not hand out what it was making).
bool randomBytes(void* out, size_t size);
// A number in [0, bound), evenly spread (bound > 0); false as above.
bool randomBelow(uint32_t bound, uint32_t& value);

}  // namespace platform
