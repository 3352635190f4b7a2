// Steps of subsystems that have not landed yet: each does nothing.
#include "app/Steps.h"
#include "organ/Organ.h"

void loadOrgan(Organ&, const char*) {}
void enumerateMidiDevices(Organ&) {}
void openMidiDevices(Organ&) {}
void showMonitorLine(Organ&) {}
void wheelStep(Organ&, int) {}
void dispatchCommands(Organ&) {}
void waitForRegisterCommand(Organ&) {}
void pulseStep(Organ&, long) {}
void readPortInputs(Organ&) {}
void routeKeys(Organ&) {}
void sendRelayOutputs(Organ&) {}
void drawOutputRanks(Organ&) {}
int mainWindowPress(Organ&) { return -1; }
void touchDeviceLists(Organ&) {}
void numberKeypadPress(Organ&) {}
void nameKeyboardPress(Organ&) {}
void touchVirtualKeyboards(Organ&) {}
void typedVirtualKey(Organ&, int) {}
void screenRedraw(Organ&) {}
void saveCombinationFile(Organ&) {}
void showFarewellScreen(Organ&) {}
void resetInputKeys(Organ& organ) {
  for (auto& k : organ.clav64in) k.store(kAllReleased, std::memory_order_relaxed);
}
bool openPortDriver() { return false; }
