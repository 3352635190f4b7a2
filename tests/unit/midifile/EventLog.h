// Records every callback of the MIDI file reader as one short line, so a test
// compares what the reader reported with a single string.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "midifile/MidiFileReader.h"

struct EventLog {
  std::string lines;
  // Stop the reader (return 1) at the n-th note-on, counted from 1; 0 never.
  int stopAtNoteOn = 0;
  int noteOns = 0;

  static MidiFileCallbacks callbacks();
  void add(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void addHex(const char* prefix, long length, const uint8_t* data);
};

// "00 90 3C 40" -> the bytes.
std::string bytes(const char* hex);

// A temporary file holding the given bytes, positioned at its start.
std::FILE* memoryFile(const std::string& content);

// Reads content with an EventLog; returns the lines followed by "result N".
std::string readAll(const std::string& content, int16_t packets = 0, EventLog* log = nullptr);
