// The MIDI file player: the organist picks a Standard MIDI File, hears it
// through the MIDI output on the channels of its tracks, and watches a row of
// dots run along a staff in kPlayerWindow, with a speed slider. The console's main
// loop is suspended while a piece plays; the MIDI input goes on.
#pragma once
#include <cstdint>

#include "gfx/Button.h"
#include "midifile/MidiPlayList.h"
#include "midifile/PlayTiming.h"
#include "organ/Organ.h"

constexpr int kTrackCountButtons = 16;
// playMidiFiles results.
constexpr int kPlayerStopped = -1;
constexpr int kPlayerCancelled = 0;

// Where the notes go. The console sends them to the MIDI output; a
// benchmark times them instead.
struct PlayerOutput {
  void (*noteOn)(int note, int velocity, int channel) = nullptr;
  void (*noteOff)(int note, int velocity, int channel) = nullptr;
};

struct MidiPlayer {
  char title[256] = "MIDI PLAYER ";
  MidiPlayList tables;
  double msPerTick = kStartMsPerTick;
  Slider speedSlider;
  Button speedButton;          // "B_midi_ech_temps"
  Button trackButton;          // "B_midi_piste"
  Button noteCountButtons[kTrackCountButtons];   // "B_midi_notes_nb"
  Button timeSignatureButton;  // "B_midi_time_signature"
  // The note roll: where the next dot goes, and its colour. Notes of other
  // tracks than 1 to 3 take the last colour; before any, track 1's red.
  int rollX = 10;
  int dotColour = 4;
  // The notes already dotted in the roll's current column (rollX): a dot
  // for the same note in the same column (two tracks on one note, or a note
  // ending where it starts again) goes beside the others instead of over
  // them, so every track's dot stays seen.
  static constexpr int kColumnNotes = 64;
  int columnX = -1;
  int columnCount = 0;
  uint8_t columnNotes[kColumnNotes] = {};
  int dotShift(int note);
  PlayerOutput output;
  SoundingNotes sounding;
  PlaySchedule schedule;
  // The console's organ while a piece plays (its screen is the player's).
  Organ* organ = nullptr;

  MidiPlayer();
  MidiPlayer(const MidiPlayer&) = delete;
  MidiPlayer& operator=(const MidiPlayer&) = delete;

  // Chooses and plays files until the organist cancels the chooser (0) or
  // stops a piece by a touch outside the slider (-1).
  int playMidiFiles(Organ& organ, Display& display);

  // The steps of one file, in order (exposed for the tests), drawn in the
  // player's window.
  void setUpPanel(Display& display);
  void showPanel(Display& display);
  void drawPanel(Display& display);
  // Plays the play list: 0 at its end, -1 when a touch stopped it. Every
  // note still sounding is released before it returns.
  int play(Display& display);
  // A touch during playback: the slider sets the speed (true); elsewhere it
  // stops the piece (false).
  bool speedCheck(Display& display, uint64_t dueMs);
};

// Created by its first user and kept for the life of the process.
MidiPlayer& midiPlayer();
