// The --midi-log file: one line per message sent, the time in milliseconds
// on the console's clock (the virtual clock in headless runs) and then the
// bytes in upper-case hexadecimal: "120 B9 12 11".
#pragma once
#include <cstdint>
#include <string>

#include "platform/Midi.h"
#include "platform/Windows.h"

// Main thread, at start-up. Lines are stamped with the clock's time (none:
// 0). False when the file cannot be created.
bool openMidiLog(const std::string& path, const platform::WindowSystem* clock);
// Either lane. On the main lane the line is written at once; the MIDI
// thread's messages wait in a ring for the main loop (no file access there).
void logSentMessage(platform::MidiLane lane, uint32_t packed);
// Main thread, once per pass: writes the MIDI thread's messages and notes
// the time they will be stamped with.
void flushMidiLog();
void closeMidiLog();
