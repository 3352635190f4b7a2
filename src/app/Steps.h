// The console steps the main loop calls, each owned by its subsystem. A step
// whose subsystem has not landed yet is a no-op in StepStubs.cpp; a subsystem
// that implements one removes its stub there.
#pragma once
#include <string>

#include "organ/CombinationFile.h"
#include "organ/RelayBus.h"
#include "organ/Routing.h"

struct Organ;

// Organ loading: the whole loading sequence of one organ description file.
void loadOrgan(Organ& organ, const char* path);
// MIDI device lists into the organ's buttons; opening and re-checking devices.
void enumerateMidiDevices(Organ& organ);
void openMidiDevices(Organ& organ);
// Main-loop steps, in pass order.
void showMonitorLine(Organ& organ);
void wheelStep(Organ& organ, int delta);
void dispatchCommands(Organ& organ);
void waitForRegisterCommand(Organ& organ);
void pulseStep(Organ& organ, long centiseconds);
// (routeKeys: organ/Routing.h)
// (sendRelayOutputs, readPortInputs: organ/RelayBus.h)
void drawOutputRanks(Organ& organ);
// Pointer dispatch of a press in the main window; returns -1 to go on, 0 to
// end the program, 2 to restart with organ.organFilePath.
int mainWindowPress(Organ& organ);
void touchDeviceLists(Organ& organ);
void numberKeypadPress(Organ& organ);
void nameKeyboardPress(Organ& organ);
void touchVirtualKeyboards(Organ& organ);
void typedVirtualKey(Organ& organ, int key);
// One key of a virtual keyboard at the keyboard's origin, in a colour number.
void drawKey(int x, int y, int key, int colour);
// Console screens.
void screenRedraw(Organ& organ);
// (saveCombinationFile: organ/CombinationFile.h)
// (resetInputKeys: organ/Routing.h)
// Whether the port driver could be opened this cycle.
bool openPortDriver();
