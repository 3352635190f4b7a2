// The recorder screen: a tape deck drawn on the main window. The record
// symbol switches the recording on and off, the play symbol opens the MIDI
// file player, "Store" writes what was played as "filemidi.mid", and
// "RETOUR" goes back to the stop panel. While the screen is up the organ
// keeps sounding: its loop runs the console's port, routing and relay steps
// as the main loop does.
#pragma once
#include <cstdint>

#include "gfx/Button.h"
#include "midifile/KeyRecording.h"
#include "midifile/RecordingList.h"

struct Organ;

// What the recorder's loop needs of the console above this layer, filled
// by the start-up wiring. Any entry may be null.
struct RecorderHooks {
  // Handed to soundingSteps (the console's relay bus).
  void* context = nullptr;
  // The steps of a main-loop pass that make the organ sound: key contacts
  // read from the port, routing, relay output.
  void (*soundingSteps)(void* context, Organ& organ) = nullptr;
  // A press in another window than the recorder's (the virtual keyboards).
  void (*otherWindowPress)(Organ& organ) = nullptr;
  // Typed keys, which play the virtual keyboards.
  void (*typedKeys)(Organ& organ) = nullptr;
};
extern RecorderHooks gRecorderHooks;

// Colours of the record symbol's dot.
constexpr int kRecordIdleColour = 15;
constexpr int kRecordingColour = 4;

// recorderStep results.
constexpr int kRecorderStays = 0;
constexpr int kRecorderLeaves = 1;

struct MidiRecorder {
  Button fileButton;
  Button storeButton;
  Button actionButton;
  Button keyboardSourceButton;   // "B_clavier_choix"
  Button tempoButton;
  Button backButton;             // "RETOUR"
  uint8_t recordFlag = 0;
  int recordColour = kRecordIdleColour;
  KeyRecording recording;
  // The organ's recordings of whole performances, under the deck.
  RecordingList recordings;
  // The counters as last drawn.
  long shownEvents = -1;
  long shownElapsed = -1;

  MidiRecorder();
  MidiRecorder(const MidiRecorder&) = delete;
  MidiRecorder& operator=(const MidiRecorder&) = delete;

  // Clears the main window and draws the whole screen.
  void drawScreen(Organ& organ, Display& display);
  void drawRecordSymbol(Display& display);
  void drawCounter(Display& display, bool always);
  // One pass of the recorder's loop: the organ's steps, the capture of key
  // changes, then at most one press. kRecorderLeaves after "RETOUR".
  int recorderStep(Organ& organ, Display& display);
  // Writes "filemidi.mid"; false when it could not be written.
  bool store(Display& display);
  // Runs the screen until "RETOUR" (or a MIDI error ending the program).
  void run(Organ& organ, Display& display);
};

// Created by its first user and kept for the life of the process.
MidiRecorder& midiRecorder();
