#include "gfx/Button.h"

#include <algorithm>
#include <cstring>

#include "gfx/Display.h"
#include "platform/Text.h"

const int kLabelBaseline[18] = {20, 40, 40, 20, 0, 40, 40, 40, 0, 30, 5, 10, 20, 0, 0, 0, 0, 0};

namespace {
// The one confirmation box on screen at a time.
Rect gConfirmBox, gCancelField, gOkField;
bool gConfirmShown = false;
constexpr int kConfirmWidth = 150;
constexpr int kConfirmTextX = 5;
}  // namespace

void Button::setLabel(std::string_view text) {
  platform::copyBounded(label.get(), kLabelCapacity, text);
}

void Button::setName(std::string_view text) {
  platform::copyBounded(name, text);
}

void drawButtonBody(Display& d, const Button& b) {
  d.selectFill(b.state == 0 ? b.offColour : b.onColour);
  d.fillRect(b.area);
  if (b.style == kFlat) return;
  const int l = b.area.left, r = b.area.right, t = b.area.top, bt = b.area.bottom;
  // Light on the top and right edges, dark on the bottom and left: a raised key.
  d.selectFill(kLightGrey);
  const int top[] = {l + 4, t + 4, r - 4, t + 4, r, t, l, t};
  d.polygon(top);
  d.selectPen(kBlack);
  const int right[] = {r - 4, t + 4, r - 4, bt - 4, r, bt, r, t};
  d.polygon(right);
  d.selectFill(kDarkSlateGrey);
  const int bottom[] = {l + 4, bt - 4, r - 4, bt - 4, r, bt, l, bt};
  d.polygon(bottom);
  const int left[] = {l + 4, t + 4, l + 4, bt - 4, l, bt, l, t};
  d.polygon(left);
}

void drawButton(Display& d, Button& b) {
  drawButtonBody(d, b);
  const int l = b.area.left, t = b.area.top, bt = b.area.bottom;
  if (b.style == kMarked) {
    d.selectFill(kYellow);
    d.fillRect(l, t + 3, l + 10, bt - 3);
  }
  if (b.label[0] == '\0') return;
  if (std::strlen(b.label.get()) > static_cast<size_t>(kLongLabel)) b.label[kCutLabel] = '\0';
  d.setTextColour(b.textColour);
  d.selectFont(b.font);
  d.setTextAlign(b.align, b.alignAux);
  int baseline = (b.font >= 0 && b.font < 18) ? kLabelBaseline[b.font] : 0;
  // The label never leaves its button: a long or tall one is shrunk, then
  // cut, rather than drawn over its neighbours where no redraw erases it.
  d.drawTextFitted(l + 10, bt - (bt - t) / 2 + baseline / 2, b.label.get(), b.area);
}

void showConfirmBox(Display& d, int x, int y, std::string_view text, int framed) {
  DrawingIn main(d, kMainWindow);
  d.selectFill(kBlue);
  d.selectFont(10);
  d.setTextAlign(0);
  d.setTextColour(kWhite);
  // The box grows to hold its text, and a box still shown goes first: a
  // narrower one drawn over it would leave a piece of its text.
  eraseConfirmBox(d);
  const int width = std::max(kConfirmWidth, kConfirmTextX + d.textWidth(text) + kConfirmTextX);
  d.selectFill(kBlue);
  gConfirmBox = Rect{x, x + width, y, y + 40};
  gConfirmShown = true;
  d.fillRect(gConfirmBox);
  d.selectFill(kWhite);
  d.frameRect(gConfirmBox);
  d.drawText(x + kConfirmTextX, y + 25, text);
  gCancelField = Rect{x, x + 70, y + 30, y + 40};
  gOkField = Rect{x + 80, x + 120, y + 30, y + 40};
  d.selectFill(kRed);
  d.fillRect(gCancelField);
  d.setTextColour(kWhite);
  d.drawText(x, y + 38, "CANCEL");
  d.selectFill(kRed);
  d.fillRect(gOkField);
  d.setTextColour(kWhite);
  d.drawText(x + 80, y + 38, "OK");
  if (framed == 1) d.frameRect(gConfirmBox);
}

int confirmBoxHit(Display& d, const Press& press) {
  if (hitTest(press, gCancelField)) {
    eraseConfirmBox(d);
    return 1;
  }
  if (hitTest(press, gOkField)) return 2;
  return -1;
}

void eraseConfirmBox(Display& d) {
  if (!gConfirmShown) return;
  gConfirmShown = false;
  DrawingIn main(d, kMainWindow);
  d.selectFill(kBlack);
  d.fillRect(gConfirmBox);
}

namespace {
void banner(Display& d, std::string_view text, const Rect& box) {
  d.selectFill(kBlue);
  d.fillRect(box);
  d.selectFont(11);
  d.setTextAlign(0);
  d.drawText(box.left, box.top + 20, text);
  if (d.ws) d.ws->log("BANNER " + platform::toUtf8(text));
  d.delay(10);
  d.waitForLeftDown();
}
}  // namespace

void showBanner(Display& d, std::string_view text) {
  int len = static_cast<int>(text.size());
  banner(d, text, Rect{100, 20 * len, 100, 130});
}

void showBanner(Display& d, std::string_view text, const Rect& box) { banner(d, text, box); }
