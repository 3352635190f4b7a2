// The parallel-port service of this run: which backend --port chose, the
// --port-log file, and the script command that feeds the simulated status
// lines. The port itself is opened at each cycle.
#pragma once

#include "app/Options.h"

void startPortService(PortChoice choice, const RunOptions& options);
// Opens the port at the organ file's base address; false when it cannot be
// used this cycle.
bool openPortDriver(unsigned base);
