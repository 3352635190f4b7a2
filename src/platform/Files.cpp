#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {
bool exists(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}
}  // namespace

FileStamp fileStamp(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return {};
  return FileStamp{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                   static_cast<uint64_t>(st.st_size),
                   int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec};
}

std::string resolvePath(std::string_view windowsPath) {
  std::string mapped(windowsPath);
  for (char& c : mapped)
    if (c == '\\') c = '/';
  if (mapped.empty() || exists(mapped)) return mapped;

  // Walk the components, matching each one without regard to case.
  std::string built = mapped[0] == '/' ? "/" : "";
  size_t pos = mapped[0] == '/' ? 1 : 0;
  while (pos <= mapped.size()) {
    size_t slash = mapped.find('/', pos);
    if (slash == std::string::npos) slash = mapped.size();
    std::string part = mapped.substr(pos, slash - pos);
    pos = slash + 1;
    if (part.empty()) continue;
    std::string candidate = built + part;
    if (!exists(candidate)) {
      DIR* d = ::opendir(built.empty() ? "." : built.c_str());
      if (!d) return mapped;
      bool found = false;
      while (dirent* e = ::readdir(d)) {
        if (::strcasecmp(e->d_name, part.c_str()) == 0) {
          candidate = built + e->d_name;
          found = true;
          break;
        }
      }
      ::closedir(d);
      if (!found) return mapped;
    }
    built = candidate;
    if (slash < mapped.size()) built += '/';
  }
  return built;
}

std::FILE* openDataFile(const std::string& path, const char* mode) {
  int flags = 0;
  const bool update = std::strchr(mode, '+') != nullptr;
  switch (mode[0]) {
    case 'r': flags = update ? O_RDWR : O_RDONLY; break;
    case 'w': flags = (update ? O_RDWR : O_WRONLY) | O_CREAT; break;
    case 'a': flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
    default: errno = EINVAL; return nullptr;
  }
  // Non-blocking only for the open itself: a FIFO with no writer would
  // otherwise hold the load for ever before it can be told apart.
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    errno = error;
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (mode[0] == 'w' && ::ftruncate(fd, 0) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return nullptr;
  }
  std::FILE* f = ::fdopen(fd, mode);
  if (!f) {
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  return f;
}

void reportFileError(const std::string& path, int error) {
  struct stat st {};
  const char* reason = std::strerror(error);
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    reason = S_ISDIR(st.st_mode)   ? "c'est un dossier, pas un fichier"
             : S_ISFIFO(st.st_mode) ? "c'est un tube (FIFO), pas un fichier"
             : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "c'est un périphérique, pas un fichier"
                                                          : "ce n'est pas un fichier ordinaire";
  }
  // The administrator reads this far from the console's folder: a relative
  // name is given from the folder the console is in.
  const std::string where = !path.empty() && path[0] != '/' ? currentFolder() + "/" + path : path;
  std::fprintf(stderr, "orgue : %s : %s\n", where.c_str(), reason);
}

bool readFile(const std::string& path, std::vector<uint8_t>& out) {
  FILE* f = openDataFile(path, "rb");
  if (!f) return false;
  out.clear();
  // The file's size is known: room for all of it at once, so that a picture
  // of megabytes is not copied again at every growth of the buffer. What
  // lies beyond 256 MB (or a file that grows meanwhile) grows as it comes.
  constexpr off_t kReserveAtMost = off_t{256} << 20;
  struct stat st {};
  if (::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    out.reserve(static_cast<size_t>(std::min(st.st_size, kReserveAtMost)));
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool writeFileAtomically(const std::string& path, const void* data, size_t size) {
  std::string tmp = path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // On failure the new file goes, and errno still says what failed.
  auto fail = [&](int openFd) {
    const int error = errno;
    if (openFd >= 0) ::close(openFd);
    ::unlink(tmp.c_str());
    errno = error;
    return false;
  };
  const char* p = static_cast<const char*>(data);
  size_t left = size;
  while (left > 0) {
    ssize_t w = ::write(fd, p, left);
    if (w <= 0) {
      if (w == 0) errno = EIO;
      return fail(fd);
    }
    p += w;
    left -= static_cast<size_t>(w);
  }
  if (::fsync(fd) != 0) return fail(fd);
  if (::close(fd) != 0) return fail(-1);
  if (::rename(tmp.c_str(), path.c_str()) != 0) return fail(-1);
  // The rename itself is on disk only once the folder is: a power cut right
  // after a save must not bring the old file back. The save has succeeded
  // whatever this says.
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

bool isExecutableFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool syncFile(std::FILE* f) { return std::fflush(f) == 0 && !std::ferror(f) && ::fsync(::fileno(f)) == 0; }

std::string currentFolder(const char* unreadable) {
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) ? std::string(buf) : std::string(unreadable);
}

bool enterFolder(const std::string& folder) { return chdir(folder.c_str()) == 0; }

bool makeFolder(const std::string& folder) { return ::mkdir(folder.c_str(), 0777) == 0; }

std::vector<std::string> folderNames(const std::string& folder) {
  std::vector<std::string> names;
  DIR* d = ::opendir(folder.c_str());
  if (!d) return names;
  while (dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    names.emplace_back(e->d_name);
  }
  ::closedir(d);
  return names;
}

std::optional<int64_t> regularFileChanged(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return int64_t{st.st_mtime};
}

NewName addFileName(const std::string& path, const std::string& newPath) {
  // link() refuses a name in use, where rename() would replace its file.
  if (::link(path.c_str(), newPath.c_str()) == 0) return NewName::Made;
  return errno == EEXIST ? NewName::Taken : NewName::Failed;
}

bool renameWithoutReplacing(const std::string& path, const std::string& newPath) {
  return addFileName(path, newPath) == NewName::Made && ::unlink(path.c_str()) == 0;
}

}  // namespace platform
