// Text encodings at the platform boundary. The console keeps every text as the
// Windows-1252 bytes it read from its files; only text that leaves for the
// screen, a message box or the terminal is converted to UTF-8.
#pragma once
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace platform {

// Windows-1252 bytes to UTF-8 (for Cairo, SDL2 and the terminal).
std::string toUtf8(std::string_view cp1252);

// UTF-8 to Windows-1252; characters with no Windows-1252 byte become '?'.
// Used for device names reported by the OS and for the program's own French
// texts, which are written in UTF-8 in the sources.
std::string fromUtf8(std::string_view utf8);

// Copies text into a fixed char field of capacity bytes, cutting it to
// capacity - 1 and always ending it with '\0'; the rest of the field is
// zeroed, so a field written to a file holds no stale bytes.
void copyBounded(char* dst, size_t capacity, std::string_view text);
template <size_t N>
void copyBounded(char (&dst)[N], std::string_view text) {
  copyBounded(dst, N, text);
}
// From another fixed field: reads no further than its end, ended or not.
template <size_t N, size_t M>
void copyBounded(char (&dst)[N], const char (&src)[M]) {
  copyBounded(dst, N, std::string_view(src, strnlen(src, M)));
}

}  // namespace platform

// The program's own French texts: written in UTF-8 in the sources, used as the
// Windows-1252 bytes the rest of the system works with.
inline std::string W(std::string_view utf8) { return platform::fromUtf8(utf8); }
