// Paths written in the organ's files use '\' and were usually made on
// Windows, where names are case-insensitive. These helpers find the file the
// organist meant on a Linux file system.
#pragma once
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// '\' becomes '/'; when the exact file does not exist, each component is
// matched case-insensitively in its folder. Returns the path to use (the
// mapped path itself when nothing matches).
std::string resolvePath(std::string_view windowsPath);

// What tells one version of a file from another: where it lives, its size
// and its last change. All zero when the file cannot be reached.
struct FileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t changedNs = 0;
  bool operator==(const FileStamp&) const = default;
};
FileStamp fileStamp(const std::string& path);

// Opens a file of the organ's folder (organ file, options, combinations,
// pictures, load log) as fopen does with mode, but only a regular file: a
// name that points at a folder, a device or a FIFO is refused at once rather
// than blocking the open or being read without end. nullptr with errno set
// on failure.
std::FILE* openDataFile(const std::string& path, const char* mode);

// One line on standard error for the administrator, written after the
// organist's own message: "orgue : PATH : reason", the reason being the
// system's text for error, or what the name points at when it is no file.
void reportFileError(const std::string& path, int error);

// Reads a whole regular file; false when it cannot be opened or read.
bool readFile(const std::string& path, std::vector<uint8_t>& out);

// Writes a file so that a crash in the middle leaves the previous file whole:
// the bytes go to a new file beside it, are flushed to disk, then renamed over
// the old one. False on any failure (the old file is then untouched).
bool writeFileAtomically(const std::string& path, const void* data, size_t size);

// A regular file this process may run.
bool isExecutableFile(const std::string& path);

// Flushes a file written through stdio and waits until its bytes are on
// disk; false when any write to it failed.
bool syncFile(std::FILE* file);

// The process's current folder (unreadable, "/" unless told otherwise, when
// it cannot be read), and a change of it (false when the folder cannot be
// entered).
std::string currentFolder(const char* unreadable = "/");
bool enterFolder(const std::string& folder);

// Makes a folder readable and writable by all the umask allows; false when
// it could not be made (it may exist already).
bool makeFolder(const std::string& folder);

// The names in a folder, "." and ".." left out, in the system's order; empty
// when the folder cannot be read.
std::vector<std::string> folderNames(const std::string& folder);

// When a regular file was last changed, in seconds since 1970; nothing when
// path is missing or names no regular file (a folder, a device).
std::optional<int64_t> regularFileChanged(const std::string& path);

// Gives the file at path a second name, newPath, without ever replacing a
// file of that name: Taken when the name is in use already.
enum class NewName { Made, Taken, Failed };
NewName addFileName(const std::string& path, const std::string& newPath);

// Renames a file unless newPath is taken (then both stay as they were).
bool renameWithoutReplacing(const std::string& path, const std::string& newPath);

}  // namespace platform
