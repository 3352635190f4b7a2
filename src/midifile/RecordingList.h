// The recordings of the organ on the recorder screen, under the tape deck:
// newest first, one line each (date, time, length, name), and buttons to
// replay the chosen one on the pipes, stop the replay, rename it (on the
// name keyboard, the new name shown on its line as it is typed) or delete it
// (a box asks first). Main loop (the recorder's) only.
#pragma once
#include <string>
#include <vector>

#include "gfx/Button.h"
#include "midifile/Replay.h"

struct Organ;

constexpr int kShownRecordings = 8;

struct RecordingList {
  Button lines[kShownRecordings];
  Button replayButton;   // "REJOUER"
  Button stopButton;     // "ARRET"
  Button deleteButton;   // "SUPPRIMER"
  Button renameButton;   // "RENOMMER"
  std::vector<RecordingInfo> recordings;
  int selected = -1;
  bool confirming = false;   // the delete box is shown
  static constexpr int kMaxNewName = 40;
  char newName[kMaxNewName + 1] = {};
  bool renaming = false;     // the name keyboard types newName

  RecordingList();
  // Reads the organ's recordings folder again and draws the list.
  void refresh(const Organ& organ, Display& display);
  // In the main window.
  void draw(Display& display);
  // A press on the recorder screen (pointer already taken): true when it
  // fell on the list or its buttons.
  bool press(Organ& organ, Display& display, const Press& press);
  // Once a pass: a name confirmed on the name keyboard renames the chosen
  // recording; a keyboard closed without OK leaves it as it was.
  void step(Organ& organ, Display& display);
  // Closes the name keyboard of a renaming, renaming nothing.
  void abandonRename(Organ& organ, Display& display);
};
