// The parallel-port service of this run: which backend --port chose, the
// --port-log file, and the script commands that feed the simulated status
// lines and refuse its next open. All of it is kept on the relay bus's port;
// the port itself is opened at each organ load, and whether it is usable is
// whether it is open (relayPortUsable).
#pragma once

#include <cstdint>

#include "app/Options.h"
#include "organ/RelayBus.h"

// Run once by main's wiring, on the bus it made; the script commands act on
// that bus's port.
void startPortService(RelayBus& bus, platform::PortChoice choice, uint32_t simCostNs, const RunOptions& options);
// Opens the bus's port at the organ file's base address, again at every
// load: a port refused or missing before, or at another address now, is
// tried afresh. False when it cannot be used this cycle (the port is then
// closed).
bool openPortDriver(RelayBus& bus, unsigned base);
