// Organ actions: every change an organist can make at the console, one
// function each. An action changes the model, makes the console's MIDI
// announcement where the console makes one, and marks what the screen must
// show again; it never draws. Touch handlers turn a press into an action,
// and the MIDI reading, the script runner, the player, the recorder, the
// replay and the remote call them too. The screen draws from the state on
// the next refresh (drawMarked).
//
// Actions run on the main loop only. Other threads hand their requests to
// the engine's rings (Requests.h), which the engine turns into actions; the
// MIDI thread keeps its own fast path for notes (its key masks).
#pragma once
#include <cstdint>

#include "organ/Organ.h"


// Organ::redrawMarks: what an action changed that the screen shows.
enum RedrawMark : uint8_t {
  kMarkStops = 0x01,          // stops, couplers, extension boxes: each drawn when its state byte changed
  kMarkPistons = 0x02,        // the lit piston
  kMarkCombination = 0x04,    // the combination number and name labels
  kMarkTransposition = 0x08,  // the transposition value
  kMarkExpression = 0x10,     // the expression gauge
  kMarkControls = 0x20,       // ENVOI, SENSITIF, the CP counter, the note-on mode
  kMarkKeys = 0x40,           // the virtual keyboards' keys
};

// What an action did, for callers that report it (scripts, the remote).
enum ActionResult : int {
  kActionDone = 0,
  kActionNoSuchStop = 1,      // no stop has that number
  kActionOutOfRange = 2,      // a combination, keyboard, key or value the organ does not have
};

// Commands an action carried out that a recording of the performance keeps
// as such, beside the stop changes they made: replaying the command gives
// the sampler the same messages as the live touch did.
enum ActionCommand : uint8_t {
  kDidTacet = 1,
  kDidRecall = 2,         // value: the combination
  kDidStep = 3,           // value: +1 or -1
  kDidGeneralCancel = 4,
  kDidCancelBlock = 5,    // block
  kDidStopCall = 6,       // a PRESETS or APPEL stop touched: block, index
};

// Filled by the start-up wiring; called on the main loop after the action
// ran. May be null.
struct ActionHooks {
  void (*commandDone)(Organ& organ, ActionCommand what, int value, int block, int index) = nullptr;
};
extern ActionHooks gActionHooks;

// ---- Stops and couplers ----

// The stop or coupler numbered number (the number shown on it), its block
// and index in it; null when the organ has none.
Stop* stopByNumber(Organ& organ, int number, int* block, int* index);

// Draws (drawn) or cancels the stop or coupler numbered number (the number
// shown on it), as a touch on it would: a PRESETS stop recalls its
// combination and springs back, an APPEL stop recalls and sets or cancels.
// Nothing happens when the stop is already in that state.
ActionResult actionSetStop(Organ& organ, int number, bool drawn);
// What a touch shows while a PRESETS stop is held: show runs with context
// (a null show: nothing is shown).
struct StopHold {
  void* context = nullptr;
  void (*show)(void* context, Organ& organ, Stop& stop) = nullptr;
};
// The stop at index i of block b changes to the other state (a touch). A
// PRESETS stop is held while hold runs (the touch shows it pressed), then
// springs back.
void actionToggleStop(Organ& organ, int block, int index, const StopHold& hold = {});
// Extension box box (1-based) of a stop changes; the bit travels with the
// stop's next message.
void actionToggleExtension(Organ& organ, Stop& stop, int box);
// The T box of stop i of block b changes and is announced.
void actionToggleTBox(Organ& organ, int block, int index);
// RENVOI: every stop off, one control change to the sampler.
void actionGeneralCancel(Organ& organ);
// A block's cancel: every stop of block b off, each announced.
void actionCancelBlock(Organ& organ, int block);
// ENVOI on (every stop announced) or off.
void actionEnvoi(Organ& organ, bool on);
// Every stop's state announced (ENVOI on): the sampler follows the panel.
void actionAnnounceStops(Organ& organ);

// ---- Combinations ----

// Combination n becomes current and its stops are set and announced, its
// piston lit: a piston, the console board's recall, the remote.
ActionResult actionRecall(Organ& organ, int n);
// Combination n becomes current and its stops are set, without announcing
// them (the keypad's OK: the organist announces when ready).
ActionResult actionSelect(Organ& organ, int n);
// ENREG: the stops and the edited name into combination n (the current one
// when n is below 0).
ActionResult actionStore(Organ& organ, int n = -1);
// INCR (+1) and DECR (-1): the next or previous combination recalled and
// announced; nothing at either end.
bool actionStep(Organ& organ, int delta);
// The wheel's step: as actionStep but silent, the way the wheel always was.
void actionWheelStep(Organ& organ, int delta);
// Copy and Paste through the clipboard combination.
void actionCopy(Organ& organ);
void actionPaste(Organ& organ);
// The edited combination name (up to 63 bytes, Windows-1252).
void actionSetName(Organ& organ, const char* name);

// ---- Keys ----

// A key of keyboard k (0-based, the organ's keyboards) down or up in the
// keys source holds; note is the MIDI note (36..99, key 0 = note 36). The
// key sounds while any source holds it. False when the organ has no such
// keyboard or key.
bool actionKey(Organ& organ, KeySource source, int keyboard, int note, bool down);

// ---- Layers beside the drawn registration ----

// The stop at position (0-based, through every block) brought on and/or
// taken away by layer id, without touching its state byte; the routing
// hears it from the next pass. False when the organ has no such stop.
bool actionStopLayer(Organ& organ, StopLayerId id, int position, bool bringsOn, bool takesAway);
// The layer brings on and takes away nothing any more.
void actionClearStopLayer(Organ& organ, StopLayerId id);

// ---- The console's other commands ----

// The expression (swell) value 0..20, announced when it changes.
ActionResult actionExpression(Organ& organ, int value);
// TACET: the silence control change, the button flashed on the next pass.
void actionTacet(Organ& organ);
// Transposition by step (the Tr+ / Tr- buttons): false at the limit.
bool actionTransposeStep(Organ& organ, int step);
// Transposition set outright, clamped to the organ's limit and announced.
void actionSetTransposition(Organ& organ, int value);
// SENSITIF / CLASSIQUE switched and announced.
void actionSensitif(Organ& organ);
// The CP counter stepped and announced; false at its limits.
bool actionProgramStep(Organ& organ, int step);
// The note-on sense of the keyboards' controller (inverse: a note-on lifts a key).
void actionNoteOnMode(Organ& organ, bool inverse);
