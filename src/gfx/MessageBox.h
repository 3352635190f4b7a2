// Modal message boxes. A configuration or file error shows its box, and
// once the organist confirms it the program ends with the error's exit code
// (platform::endProcess).
#pragma once
#include <string_view>

// Box with the text, the caption and one OK button (Windows-1252 texts).
// Safe to call before the main window exists and from the main thread only.
void showMessageBox(std::string_view text, std::string_view caption);

// Where the boxes are shown. Errors are found deep in file readers and MIDI
// sends, which have no window of their own: the wiring fills this record
// (context: what show acts on). While show is null or answers false (no
// window system yet), the box is a line on standard error.
struct MessageBoxHooks {
  void* context = nullptr;
  bool (*show)(void* context, std::string_view text, std::string_view caption) = nullptr;
};
extern MessageBoxHooks gMessageBoxHooks;
