// The parallel-port service of this run: which backend --port chose, the
// --port-log file, and the script command that feeds the simulated status
// lines. The port itself is opened at each cycle (openPortDriver, Steps.h).
#pragma once

struct RunOptions;

void startPortService(const RunOptions& options);
