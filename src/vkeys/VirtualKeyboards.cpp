// Stand-ins until the virtual keyboards land: each does nothing.
#include "vkeys/VirtualKeyboards.h"

void touchVirtualKeyboards(Organ&) {}
void typedVirtualKey(Organ&, int) {}
void drawKey(int, int, int, int) {}
