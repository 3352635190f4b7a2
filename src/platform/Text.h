// Text encodings at the platform boundary. The console keeps every text as the
// Windows-1252 bytes it read from its files; only text that leaves for the
// screen, a message box or the terminal is converted to UTF-8.
#pragma once
#include <string>
#include <string_view>

namespace platform {

// Windows-1252 bytes to UTF-8 (for Cairo, SDL2 and the terminal).
std::string toUtf8(std::string_view cp1252);

// UTF-8 to Windows-1252; characters with no Windows-1252 byte become '?'.
// Used for device names reported by the OS and for the program's own French
// texts, which are written in UTF-8 in the sources.
std::string fromUtf8(std::string_view utf8);

}  // namespace platform

// The program's own French texts: written in UTF-8 in the sources, used as the
// Windows-1252 bytes the rest of the system works with.
inline std::string W(std::string_view utf8) { return platform::fromUtf8(utf8); }
