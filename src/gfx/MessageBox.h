// Modal message boxes and the end of the process. A configuration or file
// error shows its box, and once the organist confirms it the program ends
// with the error's exit code.
#pragma once
#include <string_view>

// Box with the text, the caption and one OK button (Windows-1252 texts).
// Safe to call before the main window exists and from the main thread only.
void showMessageBox(std::string_view text, std::string_view caption);

// Ends the process with the given code (its low 8 bits reach the parent).
// Standard streams are flushed and the registered cleanups run first.
[[noreturn]] void endProcess(int code);

// A cleanup run by endProcess, e.g. closing the MIDI ports. Kept in order of
// registration; at most a handful exist.
void atProcessEnd(void (*cleanup)());
