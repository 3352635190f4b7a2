// Stand-ins for operations of subsystems that have not landed yet: each does
// nothing. A subsystem that implements one of them deletes its line here.
#include "app/Steps.h"

// Virtual keyboards: played by touch and typing, and their keys drawn.
void touchVirtualKeyboards(Organ&) {}
void typedVirtualKey(Organ&, int) {}
void drawKey(int, int, int, int) {}
