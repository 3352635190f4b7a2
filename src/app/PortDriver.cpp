#include "app/PortDriver.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Options.h"
#include "app/Script.h"
#include "gfx/MessageBox.h"
#include "platform/Port.h"
#include "platform/Process.h"
#include "platform/Text.h"

namespace {

using platform::PortChoice;

// port-status HEX...: what the simulated status register reads next.
bool portStatusCommand(platform::Port& port, const ScriptCommand& c) {
  if (c.words.size() < 2) return false;
  std::vector<uint8_t> bytes;
  for (size_t i = 1; i < c.words.size(); ++i) {
    char* end = nullptr;
    const long v = std::strtol(c.words[i].c_str(), &end, 16);
    if (end == c.words[i].c_str() || *end != '\0' || v < 0 || v > 0xFF) return false;
    bytes.push_back(static_cast<uint8_t>(v));
  }
  platform::queueStatus(port, bytes);
  return true;
}

// The port is there but the organist's account may not use it: without this
// the relay cards would stay silent with no word why. Said once per run; the
// console then plays on without them, as on a machine with no port.
void reportDeniedPort(platform::Port& port, const std::string& device) {
  if (device.empty() || port.denialReported) return;
  port.denialReported = true;
  showMessageBox(W("Le port parallèle " + device +
                   " existe mais son accès est refusé : ajoutez l'organiste au groupe lp "
                   "(sudo adduser $USER lp), puis rouvrez la session. "
                   "La console continue sans les cartes relais."),
                 W("Port parallèle"));
}

// port-refuse: the next open of the simulated port fails, as at a load that
// finds no port (or one it may not use).
bool portRefuseCommand(platform::Port& port, const ScriptCommand& c) {
  if (c.words.size() != 1) return false;
  port.refuseNextOpen = true;
  return true;
}

}  // namespace

void startPortService(RelayBus& bus, PortChoice choice, uint32_t simCostNs, const RunOptions& options) {
  platform::Port& port = bus.port;
  port.choice = choice;
  // What each access of the simulated port costs, whatever load opens it.
  port.costNs = simCostNs;
  if (!options.portLog.empty() && !platform::openPortLog(port, options.portLog))
    std::fprintf(stderr, "orgue : journal du port impossible à créer : %s\n", options.portLog.c_str());
  registerScriptCommand("port-status", [&port](const ScriptCommand& c) { return portStatusCommand(port, c); });
  registerScriptCommand("port-refuse", [&port](const ScriptCommand& c) { return portRefuseCommand(port, c); });
}

// The port's address comes from the organ file, so the cycle opens it once
// the organ is loaded; a port of an earlier cycle is let go first (the new
// organ may name another base address).
bool openPortDriver(RelayBus& bus, unsigned base) {
  platform::Port& port = bus.port;
  std::string why;
  switch (port.choice) {
    case PortChoice::Simulated:
      return platform::openPort(port, platform::PortBackend::Simulated, base, &why);
    case PortChoice::None:
      platform::closePort(port);
      return false;
    case PortChoice::Ppdev:
      if (platform::openPort(port, platform::PortBackend::Ppdev, base, &why)) return true;
      std::fprintf(stderr, "orgue : port parallèle indisponible : %s\n", why.c_str());
      reportDeniedPort(port, port.deniedDevice);
      return false;
    case PortChoice::Auto: {
      if (platform::openPort(port, platform::PortBackend::Ppdev, base, &why)) return true;
      const std::string denied = port.deniedDevice;
      // Without ppdev, root may still reach the registers directly.
      if (platform::runningAsRoot() && platform::openPort(port, platform::PortBackend::IoPorts, base, &why))
        return true;
      reportDeniedPort(port, denied);
      return false;
    }
  }
  return false;
}
