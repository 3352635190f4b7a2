#include "app/PortDriver.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Options.h"
#include "app/Script.h"
#include "app/Steps.h"
#include "organ/Organ.h"
#include "platform/Port.h"
#include "platform/Process.h"

namespace {

enum class PortChoice { Auto, Ppdev, Simulated, None };

PortChoice gChoice = PortChoice::Auto;

bool parseChoice(const std::string& word, bool headless, PortChoice& out) {
  if (word.empty()) out = headless ? PortChoice::Simulated : PortChoice::Auto;
  else if (word == "auto") out = PortChoice::Auto;
  else if (word == "ppdev") out = PortChoice::Ppdev;
  else if (word == "sim") out = PortChoice::Simulated;
  else if (word == "none") out = PortChoice::None;
  else return false;
  return true;
}

// port-status HEX...: what the simulated status register reads next.
bool portStatusCommand(const ScriptCommand& c) {
  if (c.words.size() < 2) return false;
  std::vector<uint8_t> bytes;
  for (size_t i = 1; i < c.words.size(); ++i) {
    char* end = nullptr;
    const long v = std::strtol(c.words[i].c_str(), &end, 16);
    if (end == c.words[i].c_str() || *end != '\0' || v < 0 || v > 0xFF) return false;
    bytes.push_back(static_cast<uint8_t>(v));
  }
  platform::queueStatus(gPort, bytes);
  return true;
}

}  // namespace

void startPortService(const RunOptions& options) {
  if (!parseChoice(options.port, options.headless, gChoice)) {
    std::fprintf(stderr, "orgue : --port %s inconnu (auto, ppdev, sim ou none)\n", options.port.c_str());
    std::exit(2);
  }
  if (!options.portLog.empty() && !platform::openPortLog(gPort, options.portLog))
    std::fprintf(stderr, "orgue : journal du port impossible à créer : %s\n", options.portLog.c_str());
  registerScriptCommand("port-status", portStatusCommand);
}

// The port's address comes from the organ file, so the cycle opens it once
// the organ is loaded; a port of an earlier cycle is let go first (the new
// organ may name another base address).
bool openPortDriver() {
  const unsigned base = gOrgan ? static_cast<unsigned>(gOrgan->portBase) : 0;
  std::string why;
  switch (gChoice) {
    case PortChoice::Simulated:
      return platform::openPort(gPort, platform::PortBackend::Simulated, base, &why);
    case PortChoice::None:
      platform::closePort(gPort);
      return false;
    case PortChoice::Ppdev:
      if (platform::openPort(gPort, platform::PortBackend::Ppdev, base, &why)) return true;
      std::fprintf(stderr, "orgue : port parallèle indisponible : %s\n", why.c_str());
      return false;
    case PortChoice::Auto:
      if (platform::openPort(gPort, platform::PortBackend::Ppdev, base, &why)) return true;
      // Without ppdev, root may still reach the registers directly.
      return platform::runningAsRoot() && platform::openPort(gPort, platform::PortBackend::IoPorts, base, &why);
  }
  return false;
}
