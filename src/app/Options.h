// How this run reaches the outside world: chosen on the command line, never
// configuration of the organ.
#pragma once
#include <string>

struct RunOptions {
  std::string workDir;
  bool headless = false;
  std::string scriptPath;
  std::string midi;   // alsa, jack, sim; empty: alsa, or sim when headless
  std::string port;   // auto, ppdev, sim, none; empty: auto, or sim when headless
  std::string midiLog;
  std::string portLog;
  bool realTime = false;
};

extern RunOptions gRunOptions;

// Starts the MIDI, port and process services chosen by the options (each
// subsystem adds its own start here as it lands).
void startPlatformServices(const RunOptions& options);
