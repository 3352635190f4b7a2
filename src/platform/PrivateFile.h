// A file only its owner may read (mode 0600), written whole or not at all:
// the remote's token hashes.
#pragma once
#include <string>
#include <string_view>

namespace platform {

// The bytes go to a new file of mode 0600 beside path, are flushed, then
// renamed over it, so a crash leaves the old file whole and the file is
// never readable by others, even for a moment. False on any failure.
bool writePrivateFile(const std::string& path, std::string_view bytes);

}  // namespace platform
