// Forward-only keyword scanner over a whole configuration file held in
// memory. The grammar of every configuration file is the order in which its
// reader calls these operations: nothing is ever read backwards.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

struct ConfigReader {
  FILE* file = nullptr;
  int32_t size = 0;
  std::unique_ptr<uint8_t[]> data;
  int32_t position = 0;

  ConfigReader() = default;
  ~ConfigReader();
  ConfigReader(const ConfigReader&) = delete;
  ConfigReader& operator=(const ConfigReader&) = delete;

  // 0 success, -1 failure. A null path shows "ERREUR REGISTRE".
  int openFile(const char* path, const char* mode);
  int load(const char* path);
  // Test helper: the given bytes as the file's content.
  void loadBytes(const std::string& bytes);

  int findKeyword(const char* keyword);
  int matchHere(const char* keyword);
  // Ends the program (994) when the data ends before a line feed.
  void skipLine();
  void skipToLetterOrDigit();
  // Formats "%3d", "%4d", "%3X", "%4X".
  int readFormatted(const char* format);
  int readInt();
  int readIntWithPrefix(char& c);
  // Copies a token (at most capacity - 1 bytes are stored; the rest of the
  // token is passed over) and terminates it.
  void readToken(char* buffer, int capacity);
  void readText(char* buffer, int capacity);

  // The byte at i, or -1 beyond the data: the end is a byte of no class.
  int at(int32_t i) const { return i >= 0 && i < size ? data[i] : -1; }
};
