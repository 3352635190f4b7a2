// Recording a whole performance and replaying it on the pipes.
//
// The recording keeps everything the organist does (see Performance.h) and
// stores it in the folder "enregistrements" of the organ folder when it
// stops. The replay drives the console as the organist would: the recorded
// registration is set first, each key change enters the keyboard's key mask
// at its time, each stop change goes through the same action as a touch
// (drawn on the panel, announced on MIDI), and the routing, the relay cards
// and the MIDI output run as live. The main loop keeps running, so the
// organist can play along on any keyboard; a stop touched during the replay
// stays as touched until the recording changes that stop again.
//
// Threads: every function here runs on the main loop (the console's loop,
// the recorder screen's loop, a script command queued for the main loop).
// Other threads (the remote's) must hand their requests over to the main
// loop and may read only what replayState() returned there.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "organ/Actions.h"

struct Organ;

// Filled by the start-up wiring; any entry may be null.
struct ReplayHooks {
  // One line (Windows-1252, no line feed) for the load log "registre.dat":
  // what a replayed file named that the organ lacks, or why it was refused.
  void (*logLine)(const std::string& line) = nullptr;
  // The clock of the main loop, in ms (the virtual clock in headless runs).
  uint64_t (*nowMs)() = nullptr;
};
extern ReplayHooks gReplayHooks;

// ---- Recording ----

// Starts recording the whole performance of organ (a recording already
// running is stopped and stored first). The organ's current registration
// is its first event.
void recordStart(Organ& organ);
// Stops the recording and stores it; returns the path of the new file, or
// an empty string when nothing was recording or it could not be written.
std::string recordStop(Organ& organ);
bool recordRunning();
// The capture step: once a pass of any loop that runs the organ (main loop,
// recorder screen), before the routing. Also runs the replay (below).
void performanceStep(Organ& organ);
// The deadline (main-loop clock) at which performanceStep next has work
// without any input; UINT64_MAX when none (nothing replaying).
uint64_t performanceDeadline();
// The organ actions' hook (ActionHooks::commandDone): a recall, a step, a
// general or block cancel, TACET, a PRESETS or APPEL stop touched are kept
// as commands beside the stop changes they made.
void performanceCommandDone(Organ& organ, ActionCommand what, int value, int block, int index);
// The folder recordings go to: "enregistrements" beside the organ file.
std::string recordingsFolder(const Organ& organ);

// ---- Replay ----

enum ReplayStatus : uint8_t { kReplayIdle = 0, kReplayPlaying = 1, kReplayPaused = 2 };

struct ReplayState {
  ReplayStatus status = kReplayIdle;
  uint32_t positionMs = 0;   // in recording time
  uint32_t lengthMs = 0;
  int tempoPercent = 100;
  std::string path;          // the file playing or paused
};

// Loads the file and starts replaying it. False when it cannot be read (the
// reader's message goes to message and to the load log; nothing is played
// and the organ keeps its state). What the organ lacks (keyboards, stops,
// notes) is skipped, with one line in the load log.
bool replayStart(Organ& organ, const std::string& path, std::string* message = nullptr);
// Pause lets go of the keys the replay holds; resume presses again those the
// recording holds at that point and goes on from there.
void replayPause(Organ& organ);
void replayResume(Organ& organ);
// From the beginning: keys released, the registration set again.
void replayRestart(Organ& organ);
// Ends the replay: every key it holds is released at once (on this pass).
void replayStop(Organ& organ);
// kReplayTempoMin to kReplayTempoMax (%, organ/ReplayTempo.h), clamped;
// takes effect from now on.
void replayTempo(int percent);
ReplayState replayState();

// ---- The recordings of an organ ----

struct RecordingInfo {
  std::string name;       // file name, e.g. 2026-12-15_20-31-07.mid
  std::string path;
  std::string date;       // "15/12/2026"
  std::string time;       // "20:31:07"
  uint32_t lengthMs = 0;
  long long modified = 0; // seconds since the epoch
};

// The folder's recordings, newest first.
std::vector<RecordingInfo> listRecordings(const std::string& folder);
// Renames a recording within its folder (newName without folder; ".mid" is
// added when missing). False when the name is taken or invalid.
bool renameRecording(const std::string& path, const std::string& newName);
bool deleteRecording(const std::string& path);
