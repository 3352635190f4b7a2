// The program's spine: start-up, the cycle loop that replaces the whole organ
// when another organ file is opened, and the polling main loop.
#pragma once
#include <atomic>
#include <cstdint>

struct Display;
struct Organ;
struct RelayBus;

// The Organ of the running cycle (main thread): the wiring's one way to it,
// for the hooks and the exit save. Below app/ the Organ is always passed.
extern Organ* gOrgan;
// The console's display, made once by main's wiring: the same way to it for
// the hooks, the main loop and the exit save. Below app/ the Display is
// always passed.
extern Display* gDisplay;

constexpr int kCycleEnd = 0;
constexpr int kCycleRestart = 2;
constexpr int kPassContinue = -1;

// Runs the whole program once the platform is up: options, main window, then
// cycles until the program ends, every organ on the relay bus main's wiring
// made. Returns 0.
int runConsole(RelayBus& bus);
// One cycle: load the organ at path and run the main loop. 0 end, 2 restart.
int runCycle(Organ& organ, RelayBus& bus, const char* path);
// One pass of the main loop: kPassContinue, kCycleEnd or kCycleRestart.
int mainLoopPass(Organ& organ, RelayBus& bus);
// When an idle main loop must run its next pass even without input, in ms
// of the window system's clock: port polling while key contacts are read
// from the port, the relay cards' refresh, the pulse light, the check of the
// MIDI devices.
uint64_t loopDeadline(const Organ& organ, const RelayBus& bus, uint64_t nowMs);
// Handles at most one typed key: 0 when the program is to end, 1 otherwise.
int keyboardCommandStep(Organ& organ);
// The window title: banner, organ file, combination file.
void setConsoleTitle(Organ& organ);

// Fills the hook records through which the lower layers reach the console:
// gWindowHooks and gMessageBoxHooks (gfx), gMidiHooks (midi),
// gVirtualKeyHooks (organ). Run once by main's wiring before anything can
// use them.
void installConsoleHooks();
// Connects the relay bus to the console's loop: the loop's clock and waiting
// input as the bus's hooks, and the bus as the one the recorder screen's
// loop drives. Run by main's wiring once the bus is made.
void connectRelayBus(RelayBus& bus);
// The refresh step's redraw (gScreenRedraw): the screens of the loaded organ.
void redrawConsoleScreens();
