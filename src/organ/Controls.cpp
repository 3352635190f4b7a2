// The console's controls that speak to the sampler on the command channel:
// TACET (silence), SENSITIF / CLASSIQUE (a note-on 1 or 0), the CP counter
// (controller 14), the expression bar (controller 13, 21 steps), the note-on
// sense of the keyboards' controller, and the sliders.
#include "organ/Controls.h"

#include <cstdio>

#include "gfx/Display.h"
#include "gfx/MessageBox.h"
#include "midi/MidiOut.h"
#include "organ/CommandBits.h"
#include "organ/Organ.h"
#include "organ/Routing.h"
#include "organ/StopPanel.h"
#include "platform/ExitCodes.h"
#include "platform/Process.h"
#include "platform/Text.h"

namespace {

constexpr int kTacetFlashMs = 200;
constexpr int kSliderFont = 10;

void drawProgramCounter(Organ& o) {
  char text[16];
  std::snprintf(text, sizeof text, "CP: %d", o.programNumber);
  o.programButton.setLabel(text);
  drawButton(o.programButton);
  sendControlChange(o.programNumber, kProgramController, kCommandChannel);
}

}  // namespace

void postCommands(OrganMidiShared& o, uint32_t bits) {
  o.pendingCommands.fetch_or(bits, std::memory_order_acq_rel);
}

void touchTacet(Organ& o) {
  if (!hitTest(o.tacetOnImage.area)) return;
  postCommands(o, kCmdTacetFlash);
  sendControlChange(0, kTacetController, kCommandChannel);
}

void tacetFlash(Organ& o) {
  Display& d = *gDisplay;
  d.currentWindow = kMainWindow;
  drawImage(o.tacetOnImage);
  d.flash(kTacetFlashMs);
  drawImage(o.tacetOffImage);
}

void touchSensitif(Organ& o) {
  // Every press reaches the handlers once (the main loop consumes leftPress),
  // so a press acts once, whether the finger is still down or a quick click
  // was already released when the pass looked at it.
  Stop& s = o.sensitifButton;
  if (!hitTest(s.buttonArea)) return;
  const uint8_t state = s.stateByte.fetch_xor(kStopDrawn) ^ kStopDrawn;
  const char* word = state ? "SENSITIF" : "CLASSIQUE";
  platform::copyBounded(s.stopName, word);
  s.onImage.setCaption(word);
  s.offImage.setCaption(word);
  o.sensitifState = state;
  showButton(s, state != 0);
  sendNoteOn(o.sensitifState, kSensitifVelocity, kCommandChannel);
}

void touchProgramUp(Organ& o) {
  if (!hitTest(o.programUpButton.area) || o.programNumber >= kMaxProgramNumber) return;
  ++o.programNumber;
  drawProgramCounter(o);
}

void touchProgramDown(Organ& o) {
  if (!hitTest(o.programDownButton.area) || o.programNumber <= 0) return;
  --o.programNumber;
  drawProgramCounter(o);
}

void touchExpression(Organ& o) {
  const Rect a = o.expressionButton.area;
  if (!hitTest(a) || a.bottom <= a.top) return;
  Display& d = *gDisplay;
  const int y = d.pointerY;
  o.expressionTouched = 1;
  o.expressionValue = (a.bottom - y) * kExpressionSteps / (a.bottom - a.top);
  if (o.expressionValue == o.expressionSent) return;
  // A swell-pedal gauge: blue empty, grey filled up to the press.
  d.selectFill(kBlue);
  d.fillRect(a);
  d.selectFill(kLightGrey);
  d.fillRect(a.left, y, a.right, a.bottom);
  char text[16];
  std::snprintf(text, sizeof text, "%d", o.expressionValue);
  d.setTextColour(kWhite);
  d.selectFont(2);
  d.setTextAlign(0);
  d.drawText(a.left + 10, a.bottom, text);
  o.expressionSent = o.expressionValue;
  sendControlChange(o.expressionValue, kExpressionController, kCommandChannel);
}

void touchNoteOnMode(Organ& o) {
  Button& b = o.noteOnModeButton;
  if (!hitTest(b.area)) return;
  const uint8_t inverse = o.noteOnInverse.load(std::memory_order_relaxed) ? 0 : 1;
  o.noteOnInverse.store(inverse, std::memory_order_relaxed);
  // In the inverse sense a key is down until its note-on says otherwise.
  resetInputKeys(o, inverse == 1);
  b.state = inverse;
  b.setLabel(inverse ? "Mode_noteon inverse" : "Mode_noteon normal");
  drawButton(b);
}

bool touchSlider(Slider& s) {
  if (!hitTest(s.area)) return false;
  const Display& d = *gDisplay;
  s.touched = 1;
  const int span = s.maximum - s.minimum;
  if (s.horizontal) {
    if (s.area.right != s.area.left)
      s.value = span * (d.pointerX - s.area.left) / (s.area.right - s.area.left);
  } else if (s.area.top != s.area.bottom) {
    s.value = span * (d.pointerY - s.area.bottom) / (s.area.top - s.area.bottom);
  }
  drawSlider(s);
  char text[16];
  std::snprintf(text, sizeof text, "%d", s.value);
  gDisplay->setTextColour(kYellow);
  gDisplay->selectFont(kSliderFont);
  gDisplay->drawText(s.area.right - 10, s.area.bottom, text);
  return true;
}

void drawSlider(Slider& s) {
  if (s.maximum <= s.minimum) {
    showMessageBox(W("Curseur mal défini : maximum pas au-dessus du minimum"), s.title);
    platform::endProcess(kExitBadSlider);
  }
  if (s.value < s.minimum) s.value = s.minimum;
  if (s.value > s.maximum) s.value = s.maximum;
  Display& d = *gDisplay;
  const Rect& a = s.area;
  d.selectFill(kBlue);
  d.fillRect(a);
  d.selectFill(kRed);
  d.fillRect(a.left, a.top + 3, a.left + (a.right - a.left) * (s.value - s.minimum) / (s.maximum - s.minimum),
             a.bottom - 3);
  d.setTextColour(kWhite);
  d.selectFont(kSliderFont);
  d.setTextAlign(0);
  d.drawText(a.left, a.top + 3, s.title);
}

void touchVolumeSlider(Organ& o) { touchSlider(o.volumeSlider); }
