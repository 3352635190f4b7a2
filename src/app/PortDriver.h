// The parallel-port service of this run: which backend --port chose, the
// --port-log file, and the script command that feeds the simulated status
// lines. The port itself is opened at each organ load, and whether it is
// usable is whether it is open (platform::portOpen): nothing else keeps it.
#pragma once

#include <cstdint>

#include "app/Options.h"

void startPortService(platform::PortChoice choice, uint32_t simCostNs, const RunOptions& options);
// Opens the port at the organ file's base address, again at every load: a
// port refused or missing before, or at another address now, is tried
// afresh. False when it cannot be used this cycle (the port is then closed).
bool openPortDriver(unsigned base);
