#include "midifile/MidiPlayer.h"

#include <cstdio>
#include <memory>

#include "gfx/Display.h"
#include "gfx/FileChooser.h"
#include "midi/MidiOut.h"
#include "organ/Controls.h"
#include "organ/Organ.h"
#include "organ/ScreenRedraw.h"

namespace {

// Both cases of the extension: files made on Windows often shout.
constexpr char kMidiFilter[] = "Fichier MIDI\0*.mid\0Fichier MID \0*.MID\0";
constexpr char kTitlePrefix[] = "MIDI PLAYER ";
constexpr char kEventLog[] = "midiout.evt";
constexpr char kListing[] = "f_evts.wri";
constexpr char kStopBanner[] = "Stop LECTUR MIDI ?";

// One screen wide (the roll wraps at its edge), and high enough for the
// dots of the lowest notes, so the window stands on the screen's bottom.
constexpr int kWindowX = 0, kWindowY = 80, kWindowWidth = 640, kWindowHeight = 400;
constexpr int kVelocity = 100;

// The roll: a staff of five lines from y 200, a dot per note 5 units a
// semitone with note 72 on the top line, moving right by a tenth of the wait
// in ms.
constexpr int kRollStaffY = 200;
constexpr int kRollStartX = 10;
constexpr int kRollMiddleNote = 72;
constexpr int kDotStep = 5;
constexpr int kDotRadius = 5;
constexpr int kPanelStaffX = 10, kPanelStaffY = 300;

// Dot colours of the first three tracks (the keyboards' channels 0 to 2).
int trackColour(int track, int previous) {
  switch (track) {
    case 1: return kRed;
    case 2: return kYellow;
    case 3: return kBlue;
    default: return previous;
  }
}

void setButton(Button& b, const char* name, Rect area, int font, int align) {
  b.setName(name);
  b.area = area;
  b.font = font;
  b.align = align;
}

}  // namespace

MidiPlayer::MidiPlayer() {
  output.noteOn = sendNoteOn;
  output.noteOff = sendNoteOff;
  speedSlider.minimum = 1;
  speedSlider.maximum = 100;
  speedSlider.value = 100;
  speedSlider.horizontal = 1;
  speedButton.setName("B_midi_ech_temps");
  speedButton.setLabel(" 1.00");
  for (Button& b : noteCountButtons) b.setLabel("0");
}

MidiPlayer& midiPlayer() {
  static std::unique_ptr<MidiPlayer> player;
  if (!player) player = std::make_unique<MidiPlayer>();
  return *player;
}

void MidiPlayer::setUpPanel(Display& d) {
  std::snprintf(speedSlider.title, sizeof speedSlider.title, "VITESSE");
  // Its title above it, and clear of the time signature's box below.
  speedSlider.area = Rect{500, 550, 14, 33};
  drawSlider(d, speedSlider);
  setButton(trackButton, "B_midi_piste", Rect{10, 280, 0, 30}, 2, 1);
  trackButton.setLabel("");
  trackButton.offColour = kGreen;
  for (int i = 0; i < kTrackCountButtons; ++i)
    setButton(noteCountButtons[i], "B_midi_notes_nb", Rect{10, 50, 30 + 20 * i, 50 + 20 * i}, 10, 0);
  speedButton.area = Rect{290, 400, 0, 30};
  speedButton.align = 0;
  // The label shows the speed in force: it stays from one file to the next.
  char label[16];
  std::snprintf(label, sizeof label, "%5.2f", msPerTick / 10);
  speedButton.setLabel(label);
  setButton(timeSignatureButton, "B_midi_time_signature", Rect{290, 620, 35, 120}, timeSignatureButton.font,
            timeSignatureButton.align);
  timeSignatureButton.setLabel("");
  timeSignatureButton.style = kRaised;
  timeSignatureButton.offColour = kGreen;
}

void MidiPlayer::drawPanel(Display& d) {
  DrawingIn player(d, kPlayerWindow);
  drawButton(d, trackButton);
  drawButton(d, speedButton);
  drawButton(d, timeSignatureButton);
  drawSlider(d, speedSlider);
  const int shown = tables.tracksInTables() < kTrackCountButtons ? tables.tracksInTables() : kTrackCountButtons;
  for (int i = 0; i < shown; ++i) {
    char label[16];
    std::snprintf(label, sizeof label, "%d", tables.trackNext[i]);
    noteCountButtons[i].setLabel(label);
    drawButton(d, noteCountButtons[i]);
  }
  d.drawStaff(kPanelStaffX, kPanelStaffY);
}

void MidiPlayer::showPanel(Display& d) {
  if (organ) organ->activeScreen = kScreenPlayer;
  d.clearWindow(kPlayerWindow);
  DrawingIn player(d, kPlayerWindow);
  drawButton(d, speedButton);
  drawSlider(d, speedSlider);
  drawPanel(d);
}

bool MidiPlayer::speedCheck(Display& d, uint64_t dueMs) {
  DrawingIn player(d, kPlayerWindow);
  if (d.leftPress != 1) return true;
  d.leftPress = 0;
  if (!touchSlider(d, speedSlider, d.press())) return false;
  msPerTick = msPerTickOfSlider(speedSlider.value);
  schedule.changeSpeed(msPerTick, dueMs);
  char label[16];
  std::snprintf(label, sizeof label, "%3.2f", msPerTick / 10);
  speedButton.setLabel(label);
  drawButton(d, speedButton);
  return true;
}

int MidiPlayer::dotShift(int note) {
  if (rollX != columnX) {
    columnX = rollX;
    columnCount = 0;
  }
  int shift = 0;
  for (int i = 0; i < columnCount; ++i)
    if (columnNotes[i] == note) shift += kDotRadius + 1;
  if (columnCount < kColumnNotes) columnNotes[columnCount++] = static_cast<uint8_t>(note);
  return shift;
}

int MidiPlayer::play(Display& d) {
  DrawingIn player(d, kPlayerWindow);
  d.drawStaff(0, kRollStaffY);
  rollX = kRollStartX;
  columnX = -1;
  d.leftPress = 0;
  schedule.start(d.ws->nowMs(), msPerTick);
  int result = 0;
  for (int i = 0; i < tables.playListCount; ++i) {
    const PlayEvent& e = tables.playList[i];
    const int wait = static_cast<int>(msOfTicks(e.delay, msPerTick));
    dotColour = trackColour(e.track, dotColour);
    if (rollX >= d.logicalWidth) {
      d.clearWindow(kPlayerWindow);
      drawPanel(d);
      d.drawStaff(0, kRollStaffY);
      rollX = kRollStartX;
      columnX = -1;
    }
    d.selectFill(dotColour);
    // The staff's white outline, whatever a slider drawn since selected.
    d.selectPen(kWhite);
    d.ellipse(rollX + dotShift(e.note), kRollStaffY - (e.note - kRollMiddleNote) * kDotStep, kDotRadius, kDotRadius);

    const int channel = channelOfTrack(e.track);
    if (e.kind == kNoteStart) {
      output.noteOn(e.note, kVelocity, channel);
      sounding.noteOn(channel, e.note);
    } else {
      output.noteOff(e.note, kVelocity, channel);
      sounding.noteOff(channel, e.note);
    }
    rollX += wait * 10 / 100;

    const uint64_t due = schedule.advance(e.delay);
    if (wait > 0) {
      // One pass of the player's loop: the release of a touch made during
      // the last wait comes now, as after a pass of the main loop.
      d.ws->passCompleted();
      // The wait runs to the entry's time measured from the start, so what
      // drawing and sending cost is taken off it.
      // A touch ends the wait at once: a stop is obeyed in the middle of a
      // long rest, and a new speed is shown, the entry keeping its time.
      bool stopped = false;
      for (uint64_t now = d.ws->nowMs(); now < due && !stopped; now = d.ws->nowMs()) {
        if (d.delayUntilPress(static_cast<int>(due - now))) stopped = !speedCheck(d, due);
      }
      if (stopped) {
        result = kPlayerStopped;
        break;
      }
    }
    if (!speedCheck(d, due)) {
      result = kPlayerStopped;
      break;
    }
  }
  // Nothing is left sounding on the sampler, whatever ended the piece.
  sounding.releaseAll(output.noteOff, kVelocity);
  if (result == kPlayerStopped) {
    d.ws->passCompleted();
    showBanner(d, kStopBanner);
  }
  return result;
}

int MidiPlayer::playMidiFiles(Organ& console, Display& d) {
  organ = &console;
  // Called from the menu the player stands over the panel; from the
  // recorder, over its deck, which the recorder draws again itself.
  const bool overPanel = organ->activeScreen != kScreenPlayer;
  for (;;) {
    // The chooser is drawn on the main window: the player's window, still up
    // after a piece, must not cover it.
    d.showWindow(kPlayerWindow, platform::ShowMode::Hidden);
    char path[kChooserPathSize] = {};
    if (chooseOpenFile(d, path, kMidiFilter) != kChooserChosen) return kPlayerCancelled;
    // The chooser was drawn on the main window: the panel comes back under
    // the player's window rather than the chooser's remains.
    if (overPanel) {
      d.clearMain();
      fullPanelRedraw(*organ, d);
    }
    std::snprintf(title, sizeof title, "%s%s", kTitlePrefix, path);
    d.openWindow(kPlayerWindow, title, kWindowX, kWindowY, kWindowWidth, kWindowHeight, kBlack);
    d.ws->setTitle(kPlayerWindow, title);
    DrawingIn player(d, kPlayerWindow);
    setUpPanel(d);
    tables.collect(path, kEventLog);
    tables.merge();
    tables.writeListing(kListing, path);
    showPanel(d);
    if (play(d) == kPlayerStopped) {
      d.showWindow(kPlayerWindow, platform::ShowMode::Hidden);
      d.showWindow(kMainWindow, platform::ShowMode::Maximised);
      d.panelRedraw = 1;
      return kPlayerStopped;
    }
  }
}
