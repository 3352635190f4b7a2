// Stand-ins for operations of subsystems that have not landed yet: each does
// nothing. A subsystem that implements one of them deletes its line here.
#include "app/Menu.h"
#include "app/Steps.h"
#include "codegen/ControllerSource.h"
#include "midi/MidiOut.h"
#include "organ/Combinations.h"
#include "organ/Organ.h"
#include "organ/StopPanel.h"

// Routing and the relay bus.
// Virtual keyboards.
void touchVirtualKeyboards(Organ&) {}
void typedVirtualKey(Organ&, int) {}
void drawKey(int, int, int, int) {}
