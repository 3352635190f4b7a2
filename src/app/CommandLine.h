// The console's command line: its options read into RunOptions, the usage
// text, and the refusal of a wrong line. Options only choose the platform;
// the organ itself is configured by the files of its folder.
#pragma once
#include <cstdint>
#include <string>

#include "app/Options.h"
#include "platform/Midi.h"

// Reads argv into options. --help and --version print their text (version
// is the line --version prints): false, the run ends there with
// kExitNormal. Relative paths of --script, --midi-log and --port-log are made
// absolute from the folder the console was started in (kept in
// options.launchFolder), then -C's folder becomes the current folder. An
// unknown option, a missing value or a working folder that cannot be
// entered is refused (refuseCommandLine).
bool readCommandLine(int argc, char** argv, const char* version, RunOptions& options);

// The --port and --midi values in the services' terms; a value the option
// does not know is refused.
struct ServiceChoices {
  platform::PortChoice port = platform::PortChoice::Auto;
  uint32_t simPortCostNs = 0;  // one access of the simulated port (sim:COSTns)
  platform::MidiApi midi = platform::MidiApi::Alsa;
};
ServiceChoices chooseServices(const RunOptions& options);

// A wrong command line: its message on standard error, then the one exit of
// the option checks (kExitBadOption).
[[noreturn]] void refuseCommandLine(const std::string& message);
