// What the other threads and the scripts ask of the organ: one fixed-size
// request per change, handed to the main loop through a ring of its own per
// producer (the MIDI thread, the remote's server threads, the script
// runner, and the producers still to come: a second console, the
// crescendo's controller). The engine drains every ring in one place, once
// a pass and inside every wait, in the order each producer posted, into the
// organ actions. Notes from the console's keyboards keep their own fast
// path (atomic key masks and the loop's wake): a request is for everything
// else.
#pragma once
#include <cstdint>

#include "platform/SpscRing.h"

enum class RequestKind : uint8_t {
  None = 0,
  // ---- Organ actions (Actions.h), by their arguments ----
  SetStop,           // a: stop number, b: 1 drawn / 0 cancelled
  GeneralCancel,
  CancelBlock,       // a: block
  Recall,            // a: combination
  Select,            // a: combination
  Store,             // a: combination, -1 the current one
  Step,              // a: +1 INCR, -1 DECR
  Copy,
  Paste,
  SetName,           // text: the name
  Key,               // a: keyboard, b: MIDI note, c: 1 down / 0 up (the source's own keys)
  Expression,        // a: 0..20
  Tacet,
  TransposeStep,     // a: +1 or -1
  SetTransposition,  // a: semitones
  Envoi,             // a: 1 on / 0 off
  Sensitif,
  ProgramStep,       // a: +1 or -1
  NoteOnMode,        // a: 1 inverse / 0 normal
  Extension,         // a: stop number, b: box (1-based)
  TBox,              // a: stop number
  // ---- The console's board, by MIDI: the command and its button's light ----
  BoardStop,         // a: position through all blocks (1-based), b: 1 drawn / 0 cancelled
  BoardStore,
  BoardGeneralCancel,
  BoardNext,
  BoardPrevious,
  BoardRecall,       // a: combination (the piston's value)
  BoardPreset,       // a: the position of the PRESETS stop
  BoardTranspose,    // a: semitones
  BoardShutdown,
  BoardFault,        // a: MidiFault, b: channel, c: the organ's keyboard count
  // ---- Beyond the organ: the recorder, the replay, the tuner (EngineHooks) ----
  RecordStart,
  RecordStop,
  ReplayPlay,        // text: a path (scripts) or a recording's name (the remote)
  ReplayPause,
  ReplayResume,
  ReplayRestart,
  ReplayStop,
  ReplayTempo,       // a: percent
  TunerHold,         // a: rank, b: MIDI note
  TunerRelease,
  TunerStep,         // a: semitones
  TunerAuto,         // a: seconds between steps, 0 stops
  TunerHeartbeat,
  // A script line the runner could not read: reported in its turn.
  NotUnderstood,     // text: the line
};

// What the MIDI thread found wrong in what it received (BoardFault).
enum MidiFault : uint8_t {
  kFaultNone = 0,
  kFaultNoteOnBeyondKeyboards,
  kFaultNoteOffBeyondKeyboards,
  kFaultSendFailed,   // passing a program change on failed
};

constexpr int kRequestTextSize = 240;

struct Request {
  RequestKind kind = RequestKind::None;
  // The script line that asked for it (0 for the other producers), for its
  // report.
  int32_t line = 0;
  int32_t a = 0;
  int32_t b = 0;
  int32_t c = 0;
  char text[kRequestTextSize] = {};
};

// Who posts (one ring each, drained in this order).
enum RequestSource : uint8_t {
  kFromMidi = 0,    // the console's board, on the MIDI thread
  kFromRemote = 1,  // the phones, on the remote's server threads
  kFromScript = 2,  // the headless script runner
  kRequestSources = 3,
};

// Room for a burst: a board that sends every stop at once, a flood of
// controllers between two passes.
constexpr unsigned kRequestRingSize = 1024;
using RequestRing = platform::SpscRing<Request, kRequestRingSize>;

// Copies text into a request's text, cut to fit (Windows-1252 bytes).
void setRequestText(Request& request, const char* text, int length);
