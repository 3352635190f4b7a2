// Where the running program lies, to find the files installed beside it
// (the remote's page).
#pragma once
#include <string>

namespace platform {

// The folder of the running executable ("" when the system does not say).
std::string programFolder();
// True for an existing folder.
bool folderExists(const std::string& path);

}  // namespace platform
