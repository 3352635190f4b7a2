/*
 * Draws the list of recordings and turns touches on it into replay, stop, rename and delete. The
 * chosen recording is an index into the vector that refresh() reloads, so its range is checked
 * before it is used. Two flags keep a dialogue open between passes: while renaming or confirming
 * is set, the next touch belongs to that dialogue and not to the list. A rename begins in press()
 * and is finished by step().
 */
#include "midifile/RecordingList.h"

#include <cstdio>

#include "gfx/Display.h"
#include "gfx/MessageBox.h"
#include "organ/Keypad.h"
#include "organ/Organ.h"
#include "platform/Text.h"

namespace {

constexpr int kListFont = 10;
constexpr int kLineTop = 180;
constexpr int kLineHeight = 30;
constexpr int kLineRight = 520;
constexpr int kConfirmX = 200, kConfirmY = 300;
constexpr int kOk = 2;
constexpr int kFramed = 1;

void setUp(Button& b, const char* label, Rect area) {
  b.setLabel(label);
  b.area = area;
  b.font = kListFont;
  b.offColour = kLightGrey;
  b.onColour = kYellow;
  b.textColour = kBlue;
  b.style = kRaised;
  b.align = 0;
}

}  // namespace

RecordingList::RecordingList() {
  for (int i = 0; i < kShownRecordings; ++i)
    setUp(lines[i], "", Rect{0, kLineRight, kLineTop + i * kLineHeight, kLineTop + (i + 1) * kLineHeight - 2});
  setUp(replayButton, "REJOUER", Rect{540, 640, 180, 210});
  setUp(stopButton, "ARRET", Rect{540, 640, 220, 250});
  setUp(deleteButton, "SUPPRIMER", Rect{540, 640, 260, 290});
  setUp(renameButton, "RENOMMER", Rect{540, 640, 300, 330});
}

void RecordingList::refresh(const Organ& o, Display& d) {
  recordings = listRecordings(recordingsFolder(o));
  // The selection is a line index, not a path: it is dropped when the list has become too short
  // for it, and otherwise stays on the same line.
  if (selected >= static_cast<int>(recordings.size())) selected = -1;
  draw(d);
}

void RecordingList::draw(Display& d) {
  DrawingIn main(d, kMainWindow);
  for (int i = 0; i < kShownRecordings; ++i) {
    Button& b = lines[i];
    if (i < static_cast<int>(recordings.size())) {
      const RecordingInfo& r = recordings[i];
      // Rounded to the nearest second: 61499 ms shows as 1:01, 61500 ms as 1:02.
      const unsigned seconds = (r.lengthMs + 500) / 1000;
      char text[kLabelCapacity];
      std::snprintf(text, sizeof text, "%s %s %3u:%02u %s", r.date.c_str(), r.time.c_str(), seconds / 60,
                    seconds % 60, r.name.c_str());
      b.setLabel(text);
    } else {
      b.setLabel("");
    }
    b.state = i == selected ? 1 : 0;
    drawButton(d, b);
  }
  drawButton(d, replayButton);
  drawButton(d, stopButton);
  drawButton(d, deleteButton);
  drawButton(d, renameButton);
}

void RecordingList::step(Organ& o, Display& d) {
  if (!renaming || o.nameEntryActive == 1) return;
  renaming = false;
  // Read before the keyboard is closed, so that nothing the closing does to otherName can change
  // the answer.
  const bool confirmed = o.otherName.confirmed != 0;
  closeNameKeyboardFor(o, d);
  if (confirmed && selected >= 0 && selected < static_cast<int>(recordings.size()) &&
      !renameRecording(recordings[selected].path, newName))
    showMessageBox(W("Renommage impossible : le nom est vide ou déjà pris"), "ENREGISTREMENTS");
  refresh(o, d);
}

void RecordingList::abandonRename(Organ& o, Display& d) {
  if (!renaming) return;
  renaming = false;
  closeNameKeyboardFor(o, d);
}

bool RecordingList::press(Organ& o, Display& d, const Press& p) {
  // While a name is typed the list waits; a touch on it ends the typing
  // as the keyboard's closing would.
  if (renaming) {
    // Clearing the flag takes step() past its own waiting test at once; the name is still applied
    // only if it was confirmed. The touch is used up and chooses no line.
    o.nameEntryActive = 0;
    step(o, d);
    return true;
  }
  if (confirming) {
    confirming = false;
    // The hit is tested while the box is still shown. A touch on anything but kOk closes the box
    // and deletes nothing.
    const int field = confirmBoxHit(d, p);
    eraseConfirmBox(d);
    if (field == kOk && selected >= 0 && selected < static_cast<int>(recordings.size())) {
      deleteRecording(recordings[selected].path);
      // Without this the recording that moves up into the freed line would become the chosen one.
      selected = -1;
    }
    refresh(o, d);
    return true;
  }
  for (int i = 0; i < kShownRecordings; ++i) {
    if (!hitTest(p, lines[i].area)) continue;
    // A touch on an empty line cancels the choice.
    selected = i < static_cast<int>(recordings.size()) ? i : -1;
    draw(d);
    return true;
  }
  const bool chosen = selected >= 0 && selected < static_cast<int>(recordings.size());
  if (hitTest(p, replayButton.area)) {
    if (chosen) replayStart(o, recordings[selected].path);
    return true;
  }
  if (hitTest(p, stopButton.area)) {
    replayStop(o);
    return true;
  }
  if (hitTest(p, renameButton.area)) {
    if (!chosen) return true;
    // The old name, without its extension, to edit or to clear with DEL.
    std::string old = recordings[selected].name;
    // listRecordings() keeps only names of five characters or more ending in .mid, so at least one
    // remains; renameRecording() puts the extension back.
    if (old.size() > 4) old.resize(old.size() - 4);
    platform::copyBounded(newName, old);
    renaming = true;
    openNameKeyboardFor(o, d, "NOM ENREGISTREMENT", newName, kMaxNewName, lines[selected]);
    return true;
  }
  if (hitTest(p, deleteButton.area)) {
    if (!chosen) return true;
    std::string text = W("Supprimer ") + recordings[selected].name + " ?";
    showConfirmBox(d, kConfirmX, kConfirmY, text, kFramed);
    confirming = true;
    return true;
  }
  return false;
}
