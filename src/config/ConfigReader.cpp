/*
 * Loads a whole file into memory, closes it, and then scans the bytes forward through one shared
 * cursor, position. Each search, skip or read starts where the previous call left the cursor, so
 * the order of calls decides what is read. Past the last byte, numbers come back as 0 and texts as
 * empty. A '/' under the cursor makes the number readers drop that line first, through skipLine.
 */
#include "config/ConfigReader.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include "gfx/MessageBox.h"
#include "platform/ExitCodes.h"
#include "platform/Files.h"
#include "platform/Process.h"

namespace {

constexpr int kLineFeed = 10;
constexpr int kCarriageReturn = 13;

bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isLetterOrDigit(int c) {
  return isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
// Space and comma belong to a token, so a name with blanks is read whole; ';', '/' or a line end
// stops it.
bool isTokenChar(int c) {
  return isLetterOrDigit(c) || c == '-' || c == '_' || c == '.' || c == '%' || c == ',' ||
         c == ' ' || c == '*';
}
int hexValue(int c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Accumulates without overflow: values beyond 32 bits stick at the limit.
int32_t accumulate(int64_t value, int base, int digit) {
  // Callers pass back the previous, already limited result, so even INT_MAX * 16 + 15 fits in 64
  // bits.
  int64_t v = value * base + digit;
  return v > INT_MAX ? INT_MAX : static_cast<int32_t>(v);
}

}  // namespace

ConfigReader::~ConfigReader() {
  if (file) std::fclose(file);
}

int ConfigReader::openFile(const char* path, const char* mode) {
  if (!path) {
    showMessageBox("ERREUR REGISTRE", "");
    return -1;
  }
  std::string real = platform::resolvePath(path);
  file = platform::openDataFile(real, mode);
  if (!file) {
    // Saved at once, because the output calls below may change errno before it is reported.
    const int error = errno;
    std::fputs("***erreur Ouverture fopen\n", stdout);
    std::fflush(stdout);
    platform::reportFileError(real, error);
    return -1;
  }
  std::fseek(file, 0, SEEK_END);
  long end = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  // A configuration file is a few kilobytes; anything past 2 GiB is refused.
  if (end < 0 || end > INT_MAX) {
    std::fclose(file);
    // Cleared so that the destructor does not close the same handle twice.
    file = nullptr;
    std::fputs("***erreur Ouverture fopen\n", stdout);
    std::fflush(stdout);
    platform::reportFileError(real, EFBIG);
    return -1;
  }
  size = static_cast<int32_t>(end);
  return 0;
}

int ConfigReader::load(const char* path) {
  int r = openFile(path, "rb");
  if (r != 0) return r;
  // An empty file still gets one byte, so data is never null after a load.
  data.reset(new uint8_t[size > 0 ? size : 1]);
  size_t got = std::fread(data.get(), 1, static_cast<size_t>(size), file);
  std::fclose(file);
  file = nullptr;
  // A file that shrank while being read holds only what was read.
  size = static_cast<int32_t>(got);
  return 0;
}

void ConfigReader::loadBytes(const std::string& bytes) {
  size = static_cast<int32_t>(bytes.size());
  data.reset(new uint8_t[size > 0 ? size : 1]);
  std::memcpy(data.get(), bytes.data(), bytes.size());
  position = 0;
}

// The cursor ends just past the match. A miss uses up all remaining data, so later reads find
// nothing.
int ConfigReader::findKeyword(const char* keyword) {
  const int32_t n = static_cast<int32_t>(std::strlen(keyword));
  while (position < size) {
    if (n <= size - position && std::memcmp(data.get() + position, keyword, n) == 0) {
      position += n;
      return 1;
    }
    ++position;
  }
  position = size;
  return 0;
}

// On a mismatch the cursor stays put, which lets a caller try several keywords in turn at the same
// place.
int ConfigReader::matchHere(const char* keyword) {
  const int32_t n = static_cast<int32_t>(std::strlen(keyword));
  if (position >= 0 && n <= size - position && std::memcmp(data.get() + position, keyword, n) == 0) {
    position += n;
    return 1;
  }
  return 0;
}

void ConfigReader::skipLine() {
  while (position < size && data[position] != kLineFeed) ++position;
  if (position >= size) {
    showMessageBox("Erreur dans le fichier .wri", "DANS bgi_alaligne");
    platform::endProcess(kExitEndOfData);
  }
  ++position;
}

void ConfigReader::skipToLetterOrDigit() {
  while (position < size && !isLetterOrDigit(data[position])) ++position;
}

int ConfigReader::readFormatted(const char* format) {
  if (at(position) == '/') skipLine();
  while (position < size && !isLetterOrDigit(data[position]) && data[position] != '-') ++position;
  // "%3d" -> width 3, decimal; "%4X" -> width 4, hexadecimal.
  int width = format[1] - '0';
  bool hex = format[2] == 'X';
  int base = hex ? 16 : 10;
  int32_t i = position;
  int used = 0;
  bool negative = false;
  if (at(i) == '-') {
    negative = true;
    ++i;
    // The sign uses up one place of the width: "-123" read with "%3d" gives -12.
    ++used;
  }
  int64_t value = 0;
  while (used < width) {
    int c = at(i);
    int d = hex ? hexValue(c) : (isDigit(c) ? c - '0' : -1);
    // A letter that is no digit in this base ends the number, so "X12" read with "%3d" gives 0 and
    // is still passed over whole.
    if (d < 0) break;
    value = accumulate(value, base, d);
    ++i;
    ++used;
  }
  // The whole token is passed over, even when the width cut the value short.
  if (position < size) {
    // The first byte is stepped over unchecked because it may be '-', which the loop below would
    // not pass.
    ++position;
    while (position < size && isLetterOrDigit(data[position])) ++position;
  }
  return static_cast<int>(negative ? -value : value);
}

int ConfigReader::readInt() {
  char unused = 0;
  return readIntWithPrefix(unused);
}

int ConfigReader::readIntWithPrefix(char& c) {
  if (at(position) == '/') skipLine();
  while (position < size && !isDigit(data[position]) && data[position] != '-') {
    // Overwritten for each skipped byte, so c ends as the one right before the number: "C2" gives
    // 'C' and 2. If the number starts at the cursor, c keeps the caller's value.
    c = static_cast<char>(data[position]);
    ++position;
  }
  int32_t i = position;
  bool negative = false;
  if (at(i) == '-') {
    negative = true;
    ++i;
  }
  int64_t value = 0;
  while (isDigit(at(i))) {
    value = accumulate(value, 10, at(i) - '0');
    ++i;
  }
  if (position < size) {
    // Stops at the first non-digit: after 12 in "12EXT3" the cursor is on 'E', where matchHere can
    // test for EXT.
    ++position;
    while (position < size && isDigit(data[position])) ++position;
  }
  return static_cast<int>(negative ? -value : value);
}

void ConfigReader::readToken(char* buffer, int capacity) {
  int n = 0;
  while (position < size && isTokenChar(data[position])) {
    if (n < capacity - 1) buffer[n++] = static_cast<char>(data[position]);
    ++position;
  }
  if (capacity > 0) buffer[n] = '\0';
}

// Accepts bytes that readToken would stop at, such as accented letters, and leaves the ending ';'
// unread for the next search.
void ConfigReader::readText(char* buffer, int capacity) {
  int n = 0;
  while (position < size && data[position] != ';' && data[position] != kCarriageReturn &&
         data[position] != kLineFeed) {
    if (n < capacity - 1) buffer[n++] = static_cast<char>(data[position]);
    ++position;
  }
  if (capacity > 0) buffer[n] = '\0';
}
