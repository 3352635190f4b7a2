// How this run reaches the outside world: chosen on the command line, never
// configuration of the organ.
#pragma once
#include <cstdint>
#include <string>

#include "platform/Midi.h"
#include "platform/Port.h"

struct RunOptions {
  std::string launchFolder;  // where the console was started: the command line's relative paths
  std::string workDir;
  bool headless = false;
  std::string scriptPath;
  std::string midi;   // alsa, jack, sim; empty: alsa, or sim when headless
  std::string port;   // auto, ppdev, sim[:COSTns], none; empty: auto, or sim when headless
  std::string midiLog;
  std::string portLog;
  bool realTime = false;
  bool kiosk = false;        // real windows: the main window covers the screens
  bool hidePointer = false;  // real windows: no pointer over them (touch screens)
  std::string remote;        // ADDRESS:PORT of the phones' remote; empty: off
};

// The simulated port with a cost per access (sim:1500ns) stands for a real
// port in benches and scripts; beyond this it would stand for no port at all.
constexpr uint32_t kMaxSimPortCostNs = 100000;

// The option values in the services' terms; false for a value the option
// does not know. main checks them all before any service starts.
bool parseMidiOption(const RunOptions& options, platform::MidiApi& api);
// simCostNs: what one access of the simulated port costs (0 unless sim:COSTns).
bool parsePortOption(const RunOptions& options, platform::PortChoice& choice, uint32_t& simCostNs);
