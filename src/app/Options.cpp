#include "app/Options.h"

RunOptions gRunOptions;

void startPlatformServices(const RunOptions&) {}
