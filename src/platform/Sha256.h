// SHA-256 (FIPS 180-4), for the remote's tokens: the console keeps only the
// hash of each token it handed out, so its file gives nobody a way in.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

using Sha256Digest = std::array<uint8_t, 32>;

Sha256Digest sha256(std::string_view bytes);
// The digest as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);

}  // namespace platform
