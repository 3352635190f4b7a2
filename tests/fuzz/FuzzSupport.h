// What every fuzz target shares: a scratch organ folder with real pictures,
// and the end of the process turned into an exception the target catches, so
// that one input that ends the program (as a refused organ file must) does
// not end the fuzzing run.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Thrown instead of ending the process (the exit code is not passed to the
// cleanups; the box before it says what happened).
struct ProcessEnded {};

// Makes endProcess throw ProcessEnded once its cleanups have run. The hook is
// the process-end cleanup run first, so nothing after it runs and _Exit is
// never reached. Call once, before any input.
void endProcessThrows();

// A fresh folder holding the demo organ's pictures ("boutons", the arrows,
// "fond.bmp") and its "Options.wri", plus copies under the names the test
// organs use; the process moves into it. Returns its path.
std::string enterOrganFolder(const std::string& name);

struct HeadlessDisplay;
// Puts a headless display kept for the whole run back to its state after
// start-up with the demo's screens (2 x 2560 x 740), as each input starts:
// the organ file may have changed the geometry, a box or a banner may have
// left events, a wait or the closed window behind. Keeping the display
// spares a new drawing surface per input.
void resetDisplay(HeadlessDisplay& headless);

// Writes the input to a file of the current folder.
void writeInput(const char* file, const uint8_t* data, size_t size);

// The libFuzzer entry point every target defines.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
