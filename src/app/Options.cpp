/*
 * Turns the MIDI and port words of the command line into the platform's enum values, answering
 * false for an unknown word. An empty word gives the simulated choice in a headless run.
 */
#include "app/Options.h"

#include <string_view>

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

namespace {

// "1500ns" or "1500": nanoseconds, up to kMaxSimPortCostNs.
bool parseCostNs(std::string text, uint32_t& ns) {
  // A bare "ns" is left uncut and then fails the digit test below.
  if (text.size() > 2 && text.compare(text.size() - 2, 2, "ns") == 0) text.resize(text.size() - 2);
  // Nine digits at most keep std::stoul from overflowing, and the digit test refuses the signs and
  // spaces it would accept.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const unsigned long v = std::stoul(text);
  if (v > kMaxSimPortCostNs) return false;
  ns = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

bool parsePortOption(const RunOptions& options, platform::PortChoice& choice, uint32_t& simCostNs) {
  using platform::PortChoice;
  const std::string& word = options.port;
  simCostNs = 0;
  constexpr std::string_view kSimWithCost = "sim:";
  if (word.starts_with(kSimWithCost)) {
    choice = PortChoice::Simulated;
    // "sim:" with no number, or one above the limit, gives false although choice is already set.
    return parseCostNs(word.substr(kSimWithCost.size()), simCostNs);
  }
  if (word.empty()) choice = options.headless ? PortChoice::Simulated : PortChoice::Auto;
  else if (word == "auto") choice = PortChoice::Auto;
  else if (word == "ppdev") choice = PortChoice::Ppdev;
  else if (word == "sim") choice = PortChoice::Simulated;
  else if (word == "none") choice = PortChoice::None;
  else return false;
  return true;
}
