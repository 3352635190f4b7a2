#include "app/Options.h"

bool parseMidiOption(const RunOptions& options, platform::MidiApi& api) {
  if (options.midi.empty()) {
    api = options.headless ? platform::MidiApi::Simulated : platform::MidiApi::Alsa;
    return true;
  }
  if (options.midi == "alsa") api = platform::MidiApi::Alsa;
  else if (options.midi == "jack") api = platform::MidiApi::Jack;
  else if (options.midi == "sim") api = platform::MidiApi::Simulated;
  else return false;
  return true;
}

bool parsePortOption(const RunOptions& options, PortChoice& choice) {
  const std::string& word = options.port;
  if (word.empty()) choice = options.headless ? PortChoice::Simulated : PortChoice::Auto;
  else if (word == "auto") choice = PortChoice::Auto;
  else if (word == "ppdev") choice = PortChoice::Ppdev;
  else if (word == "sim") choice = PortChoice::Simulated;
  else if (word == "none") choice = PortChoice::None;
  else return false;
  return true;
}
