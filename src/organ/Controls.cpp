// The console's controls that speak to the sampler on the command channel:
// TACET (silence), SENSITIF / CLASSIQUE (a note-on 1 or 0), the CP counter
// (controller 14), the expression bar (controller 13, 21 steps), the note-on
// sense of the keyboards' controller, and the sliders.
#include "organ/Controls.h"

#include <cstdio>

#include "gfx/Display.h"
#include "gfx/MessageBox.h"
#include "midi/MidiOut.h"
#include "organ/Actions.h"
#include "organ/Organ.h"
#include "organ/Routing.h"
#include "organ/StopPanel.h"
#include "platform/ExitCodes.h"
#include "platform/Process.h"
#include "platform/Text.h"

namespace {

constexpr int kSliderFont = 10;
// Room above a slider for its title, in logical units (the slider font is
// 20 pixels high: 13 units on a 740-pixel screen).
constexpr int kSliderTitleHeight = 14;

int touchTranspose(Organ& o, Display& d, const Button& button, int step, const Press& p) {
  if (!hitTest(p, button.area)) return 0;
  if (actionTransposeStep(o, step)) d.redrawRequest = kRedrawScreen;
  return 1;
}

}  // namespace

void touchTacet(Organ& o, const Press& p) {
  if (hitTest(p, o.tacetOnImage.area)) actionTacet(o);
}

void touchSensitif(Organ& o, const Press& p) {
  // Every press reaches the handlers once (the main loop consumes leftPress),
  // so a press acts once, whether the finger is still down or a quick click
  // was already released when the pass looked at it.
  if (hitTest(p, o.sensitifButton.buttonArea)) actionSensitif(o);
}

void touchProgramUp(Organ& o, const Press& p) {
  if (hitTest(p, o.programUpButton.area)) actionProgramStep(o, +1);
}

void touchProgramDown(Organ& o, const Press& p) {
  if (hitTest(p, o.programDownButton.area)) actionProgramStep(o, -1);
}

void touchExpression(Organ& o, const Press& p) {
  const Rect a = o.expressionButton.area;
  if (!hitTest(p, a) || a.bottom <= a.top) return;
  actionExpression(o, (a.bottom - p.y) * kExpressionSteps / (a.bottom - a.top));
}

void drawExpressionGauge(Organ& o, Display& d) {
  const Rect a = o.expressionButton.area;
  if (a.bottom <= a.top) return;
  // The level the value stands for, as a press there would give it.
  const int y = a.bottom - o.expressionValue * (a.bottom - a.top) / kExpressionSteps;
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
}

void touchNoteOnMode(Organ& o, const Press& p) {
  if (hitTest(p, o.noteOnModeButton.area)) actionNoteOnMode(o, o.noteOnInverse.load(std::memory_order_relaxed) == 0);
}

int touchTransposeUp(Organ& o, Display& d, const Press& p) { return touchTranspose(o, d, o.transposeUpButton, 1, p); }

int touchTransposeDown(Organ& o, Display& d, const Press& p) {
  return touchTranspose(o, d, o.transposeDownButton, -1, p);
}

bool touchSlider(Display& d, Slider& s, const Press& p) {
  if (!hitTest(p, s.area)) return false;
  s.touched = 1;
  const int span = s.maximum - s.minimum;
  if (s.horizontal) {
    if (s.area.right != s.area.left)
      s.value = span * (p.x - s.area.left) / (s.area.right - s.area.left);
  } else if (s.area.top != s.area.bottom) {
    s.value = span * (p.y - s.area.bottom) / (s.area.top - s.area.bottom);
  }
  drawSlider(d, s);
  char text[16];
  std::snprintf(text, sizeof text, "%d", s.value);
  d.setTextColour(kYellow);
  d.selectFont(kSliderFont);
  d.drawText(s.area.right - 10, s.area.bottom, text);
  return true;
}

void drawSlider(Display& d, Slider& s) {
  if (s.maximum <= s.minimum) {
    showMessageBox(W("Curseur mal défini : maximum pas au-dessus du minimum"), s.title);
    platform::endProcess(kExitBadSlider);
  }
  if (s.value < s.minimum) s.value = s.minimum;
  if (s.value > s.maximum) s.value = s.maximum;
  const Rect& a = s.area;
  d.selectFill(kBlue);
  d.fillRect(a);
  d.selectFill(kRed);
  d.fillRect(a.left, a.top + 3, a.left + (a.right - a.left) * (s.value - s.minimum) / (s.maximum - s.minimum),
             a.bottom - 3);
  d.setTextColour(kWhite);
  d.selectFont(kSliderFont);
  d.setTextAlign(0);
  // The title stands above the bar, within the slider's width, so that
  // neither hides the other and two sliders side by side keep their titles
  // apart.
  d.drawTextFitted(Rect{a.left, a.right, a.top - kSliderTitleHeight, a.top - 1}, s.title);
}

void touchVolumeSlider(Organ& o, Display& d, const Press& p) { touchSlider(d, o.volumeSlider, p); }
