#include "midifile/MidiRecorder.h"

#include <cstdio>
#include <memory>
#include <span>

#include "gfx/Display.h"
#include "midifile/MidiPlayer.h"
#include "midifile/Replay.h"
#include "organ/Organ.h"
#include "platform/Text.h"

RecorderHooks gRecorderHooks;

namespace {

constexpr char kFileName[] = "filemidi.mid";
constexpr int kButtonFont = 10;
constexpr int kSourceFont = 0;
constexpr int kStepMs = 10;
constexpr int kStoreHeldMs = 50;
constexpr int kBoxColour = kLightGrey;
// Labels on the green and grey buttons: blue on green is not read at a glance.
constexpr int kLabelColour = kBlack;

// The tape deck's symbols: a box each, and what is drawn in it.
constexpr Rect kRewindBox{0, 60, 50, 90};
constexpr Rect kPlayBox{70, 110, 50, 90};
constexpr Rect kRecordBox{130, 170, 50, 90};
constexpr Rect kStopBox{200, 240, 50, 90};
constexpr Rect kStopSquare{210, 230, 60, 80};
constexpr Rect kForwardBox{250, 310, 50, 90};
constexpr Rect kCounterBox{400, 630, 100, 140};
constexpr int kRecordDotX = 150, kRecordDotY = 70, kRecordDotRadius = 10;

// Triangles as closed four-point polygons.
constexpr int kRewindLeft[] = {30, 60, 30, 80, 10, 70, 30, 60};
constexpr int kRewindRight[] = {50, 60, 50, 80, 30, 70, 50, 60};
constexpr int kPlayTriangle[] = {80, 60, 100, 70, 80, 80, 80, 60};
constexpr int kForwardLeft[] = {260, 60, 280, 70, 260, 80, 260, 60};
constexpr int kForwardRight[] = {280, 60, 300, 70, 280, 80, 280, 60};

void box(Display& d, const Rect& r, int colour) {
  d.selectFill(colour);
  d.fillRect(r);
}

void triangle(Display& d, std::span<const int, 8> xy, int colour) {
  d.selectFill(colour);
  d.selectPen(colour);
  d.polygon(xy);
}

void setUp(Button& b, const char* label, Rect area, int font, int offColour) {
  b.setLabel(label);
  b.area = area;
  b.font = font;
  b.offColour = offColour;
  b.textColour = kLabelColour;
  b.style = kRaised;
  b.align = 0;
}

// Lets a touch's release arrive: one pass of the recorder's own loop.
void waitPass(Display& d, int ms) {
  d.delay(ms);
  d.ws->passCompleted();
}

}  // namespace

MidiRecorder::MidiRecorder() {
  setUp(fileButton, kFileName, Rect{0, 250, 0, 50}, kButtonFont, kLightGrey);
  setUp(storeButton, "Store", Rect{300, 400, 0, 50}, kButtonFont, kGreen);
  setUp(actionButton, "ACTION:", Rect{200, 300, 150, 170}, kButtonFont, kGreen);
  setUp(keyboardSourceButton, "", Rect{550, 640, 0, 20}, kSourceFont, kLightSeaGreen);
  keyboardSourceButton.setName("B_clavier_choix");
  keyboardSourceButton.onColour = kRed;
  keyboardSourceButton.alignAux = 1;
  setUp(tempoButton, "Tempo 1.XX :", Rect{450, 600, 25, 45}, kButtonFont, kGreen);
  // Below the tape deck, in the bottom-right corner that nothing else uses.
  setUp(backButton, "RETOUR", Rect{540, 640, 440, 480}, kButtonFont, kGreen);
}

MidiRecorder& midiRecorder() {
  static std::unique_ptr<MidiRecorder> recorder;
  if (!recorder) recorder = std::make_unique<MidiRecorder>();
  return *recorder;
}

void MidiRecorder::drawRecordSymbol(Display& d) {
  box(d, kRecordBox, kBoxColour);
  d.selectFill(recordColour);
  d.selectPen(recordColour);
  d.ellipse(kRecordDotX, kRecordDotY, kRecordDotRadius, kRecordDotRadius);
}

void MidiRecorder::drawCounter(Display& d, bool always) {
  const long events = static_cast<long>(recording.events.size());
  const long elapsed = recording.running ? static_cast<long>(recording.lastMs) : shownElapsed < 0 ? 0 : shownElapsed;
  if (!always && events == shownEvents && elapsed == shownElapsed) return;
  shownEvents = events;
  shownElapsed = elapsed;
  box(d, kCounterBox, kGreen);
  char text[64];
  std::snprintf(text, sizeof text, "%4ld Nboucles:%12ld", events, elapsed);
  d.setTextColour(kLabelColour);
  d.selectFont(kButtonFont);
  d.setTextAlign(0);
  // Inside the box the fill erases: the next count replaces this one.
  d.drawTextFitted(kCounterBox, text);
}

void MidiRecorder::drawScreen(Organ& o, Display& d) {
  DrawingIn main(d, kMainWindow);
  d.clearMain();
  box(d, kRewindBox, kBoxColour);
  triangle(d, kRewindLeft, kGreen);
  triangle(d, kRewindRight, kGreen);
  box(d, kPlayBox, kBoxColour);
  triangle(d, kPlayTriangle, kBlue);
  drawRecordSymbol(d);
  box(d, kStopBox, kBoxColour);
  box(d, kStopSquare, kYellow);
  box(d, kForwardBox, kBoxColour);
  triangle(d, kForwardLeft, kGreen);
  triangle(d, kForwardRight, kGreen);
  drawCounter(d, true);
  drawButton(d, fileButton);
  drawButton(d, storeButton);
  drawButton(d, actionButton);
  keyboardSourceButton.setLabel(o.virtualKeyboardMode == 1 ? "clavier virtuel" : W("clavier réel"));
  drawButton(d, keyboardSourceButton);
  drawButton(d, tempoButton);
  drawButton(d, backButton);
  recordings.refresh(o, d);
}

bool MidiRecorder::store(Display& d) {
  const uint64_t now = d.ws->nowMs();
  const bool wasRunning = recording.running;
  recording.stop(now);
  const bool written = storeRecording(recording, fileButton.labelText().data());
  // The notes stay until a new recording starts: a second Store writes the
  // same file again, and a recording still switched on goes on.
  recording.running = wasRunning;
  drawCounter(d, true);
  return written;
}

int MidiRecorder::recorderStep(Organ& o, Display& d) {
  if (gRecorderHooks.soundingSteps) gRecorderHooks.soundingSteps(gRecorderHooks.context, o);
  if (recording.running) {
    uint64_t masks[kRecordedKeyboards];
    for (int k = 0; k < kRecordedKeyboards; ++k) masks[k] = o.clav64in[k].load(std::memory_order_relaxed);
    recording.capture(masks, d.ws->nowMs());
    DrawingIn main(d, kMainWindow);
    drawCounter(d, false);
  }
  recordings.step(o, d);
  if (gRecorderHooks.typedKeys) gRecorderHooks.typedKeys(o);
  if (d.leftPress != 1) return kRecorderStays;
  d.leftPress = 0;
  if (d.eventWindow != kMainWindow) {
    if (gRecorderHooks.otherWindowPress) gRecorderHooks.otherWindowPress(o);
    return kRecorderStays;
  }
  d.delay(kStepMs);
  const Press p = d.press();
  DrawingIn main(d, kMainWindow);
  const bool onRecord = hitTest(p, kRecordBox);
  if (!onRecord) {
    actionButton.setLabel("FIN ENREGISTREMENT");
    drawButton(d, actionButton);
    recordColour = kRecordIdleColour;
    drawRecordSymbol(d);
    recording.stop(d.ws->nowMs());
    // The whole performance goes to the organ's recordings.
    if (recordRunning()) {
      recordStop(o);
      recordings.refresh(o, d);
    }
  } else if (recordFlag == 0) {
    actionButton.setLabel("ENREGISTREMENT");
    drawButton(d, actionButton);
    recordColour = kRecordingColour;
    drawRecordSymbol(d);
    recording.start(d.ws->nowMs());
    recordStart(o);
  }
  recordFlag = static_cast<uint8_t>(1 - recordFlag);

  // "RETOUR": like any press off the record symbol it ends a recording,
  // which stays in memory for a later "Store".
  if (hitTest(p, backButton.area)) {
    while (d.pointerButtons() == 1) waitPass(d, kStepMs);
    return kRecorderLeaves;
  }

  if (hitTest(p, kPlayBox)) {
    o.activeScreen = kScreenPlayer;
    midiPlayer().playMidiFiles(o, d);
    o.activeScreen = kScreenRecorder;
    // The file chooser was drawn over the deck on the main window.
    drawScreen(o, d);
  }
  if (hitTest(p, storeButton.area)) {
    store(d);
    while (d.pointerButtons() == 1) waitPass(d, kStoreHeldMs);
    storeButton.offColour = kGreen;
    drawButton(d, storeButton);
  }
  recordings.press(o, d, p);
  while (d.pointerButtons() == 1) waitPass(d, kStepMs);
  drawButton(d, keyboardSourceButton);
  return kRecorderStays;
}

void MidiRecorder::run(Organ& o, Display& d) {
  o.activeScreen = kScreenRecorder;
  drawScreen(o, d);
  for (;;) {
    // A MIDI device error ends the program: the main loop sees it next.
    if (o.quitRequested == 1 || recorderStep(o, d) == kRecorderLeaves) break;
    waitPass(d, kStepMs);
  }
  // A name being typed for a recording is dropped with the screen.
  recordings.abandonRename(o, d);
}
