#include "app/PortDriver.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Options.h"
#include "app/Script.h"
#include "platform/Port.h"
#include "platform/Process.h"

namespace {

PortChoice gChoice = PortChoice::Auto;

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

void startPortService(PortChoice choice, const RunOptions& options) {
  gChoice = choice;
  if (!options.portLog.empty() && !platform::openPortLog(gPort, options.portLog))
    std::fprintf(stderr, "orgue : journal du port impossible à créer : %s\n", options.portLog.c_str());
  registerScriptCommand("port-status", portStatusCommand);
}

// The port's address comes from the organ file, so the cycle opens it once
// the organ is loaded; a port of an earlier cycle is let go first (the new
// organ may name another base address).
bool openPortDriver(unsigned base) {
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
