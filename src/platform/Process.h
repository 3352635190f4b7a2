// Starting other programs (the sampler, the desktop's document viewer, the
// shutdown command) and ending this one. Always a plain spawn with an argument vector: no shell,
// no command line built from text.
#pragma once
#include <string>
#include <vector>

namespace platform {

// Starts argv[0] (searched on PATH when it has no '/') with its arguments,
// detached; does not wait. False when it could not be started.
bool spawnDetached(const std::vector<std::string>& argv);

// This process's id: a name of its own for a temporary file.
int processId();

// True when the process runs as root (it may then reach the port's
// registers directly).
bool runningAsRoot();

// Tests and headless runs record spawn requests instead of running them.
void recordSpawnsOnly(bool on);
const std::vector<std::vector<std::string>>& recordedSpawns();

// Ends the process with the given code (its low 8 bits reach the parent).
// Standard streams are flushed and the registered cleanups run first.
[[noreturn]] void endProcess(int code);

// A cleanup run by endProcess, e.g. closing the MIDI ports. Kept in order of
// registration; at most a handful exist.
void atProcessEnd(void (*cleanup)());

}  // namespace platform
