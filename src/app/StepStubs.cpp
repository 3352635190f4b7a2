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
// The console screen: stop panel, combinations, commands, redraw.
void wheelStep(Organ&, int) {}
void dispatchCommands(Organ&) {}
void waitForRegisterCommand(Organ&) {}
void pulseStep(Organ&, long) {}
void drawOutputRanks(Organ&) {}
int mainWindowPress(Organ&) { return -1; }
void numberKeypadPress(Organ&) {}
void nameKeyboardPress(Organ&) {}
void screenRedraw(Organ&) {}
int touchStops(Organ&) { return -1; }
void touchEnvoi(Organ&) {}
void touchRenvoi(Organ&) {}
void touchBlockCancels(Organ&) {}
void touchTBoxes(Organ&) {}
void drawStopPanel(Organ&) {}
void sendStopMessage(Organ&, int, const Stop&) {}
void sendAllStops(Organ&) {}
void cancelAllStopsRemote(Organ&) {}
void setStopByPosition(Organ&, int, int) {}
void recallCombination(Organ&, int) {}
void storeCombination(Organ&, int) {}
void appelPass(Organ&, int) {}
// Virtual keyboards.
void touchVirtualKeyboards(Organ&) {}
void typedVirtualKey(Organ&, int) {}
