// The program's spine: start-up, the cycle loop that replaces the whole organ
// when another organ file is opened, and the main loop. Its three parts: the
// main loop and its cycles (MainLoop.cpp), the hooks through which the lower
// layers reach the console (ConsoleHooks.cpp), the typed-key commands
// (TypedKeys.cpp).
#pragma once
#include <atomic>
#include <cstdint>

#include "organ/Engine.h"
#include "organ/MidiReading.h"

struct Display;
struct Organ;
struct Press;
struct RelayBus;

// The Organ of the running cycle (main thread): the wiring's one way to it,
// for the hooks and the exit save. Below app/ the Organ is always passed.
extern Organ* gOrgan;
// The console's display, made once by main's wiring: the same way to it for
// the hooks, the main loop and the exit save. Below app/ the Display is
// always passed.
extern Display* gDisplay;

// The console's engine and the MIDI input's reader, made once by main's
// wiring (the reader posts into the engine's MIDI ring).
struct ConsoleEngine {
  Engine engine;
  MidiReader midi;
};
extern ConsoleEngine* gConsole;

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
// of the window system's clock: the engine's deadline (port polling while
// key contacts are read from the port, the relay cards' refresh, the
// replay), the pulse light, the lights of the board's buttons, the check of
// the MIDI devices.
uint64_t loopDeadline(const Organ& organ, const RelayBus& bus, uint64_t nowMs);
// The end of an organ's cycle, whatever ends it (Exit, Esc, the window
// closed, another organ file opened, a MIDI error, the power-off): the
// combinations saved, a recording running stored, the replay stopped, the
// keys held on the screen let go. Once per cycle; later calls do nothing.
void closeOrgan(Organ& organ);
// One step of the engine on the running cycle's organ (every pass, every wait).
void consoleEngineStep();
// A press in the input monitor: its close button closes the window.
void monitorPress(Display& display, const Press& press);

// Handles at most one typed key: 0 when the program is to end, 1 otherwise.
int keyboardCommandStep(Organ& organ);
// The recorder screen's typed keys: V shows or hides the virtual keyboards
// over the deck, the others play them.
void recorderTypedKeys(Organ& organ);
// The window title: banner, organ file, combination file.
void setConsoleTitle(Organ& organ);

// Fills the hook records through which the lower layers reach the console:
// gWindowHooks, gWaitHooks and gMessageBoxHooks (gfx), gMidiHooks (midi),
// gVirtualKeyHooks and the engine's hooks (organ), the recorder's and the
// replay's (midifile). Run once by main's wiring before anything can use
// them.
void installConsoleHooks();
// Connects the relay bus to the console's loop: the loop's clock and waiting
// input as the bus's hooks. Run by main's wiring once the bus is made.
void connectRelayBus(RelayBus& bus);
// The refresh step's redraw (gScreenRedraw): the screens of the loaded organ.
void redrawConsoleScreens();
