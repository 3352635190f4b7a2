#include "midi/Monitor.h"

#include <algorithm>
#include <cstdio>

#include "gfx/Display.h"
#include "midi/MidiIo.h"
#include "midi/MidiProtocol.h"

namespace {

// The line box in kMonitorWindow and the text's baseline, 5 units above its bottom.
constexpr Rect kLineBox{0, 200, 10, 30};
constexpr int kTextX = 0;
constexpr int kTextY = 25;
constexpr int kLineFont = 10;
// The monitor closes by touch too, on a console with no keyboard or mouse.
constexpr char kCloseLabel[] = "FERMER";
constexpr int kCloseMargin = 4;

const char* commandFormat(int value) {
  switch (value) {
    case kValuePreviousCombination: return "DECR %01d  %02d %02X CONTROL CHANGE";
    case kValueNextCombination: return "INCR Canal %01d  %02d %02X CONTROL CHANGE";
    case kValueGeneralCancel: return "RENVOI Canal %01d  %02d %02X CONTROL CHANGE";
    case kValuePreset: return "PRESET %01d  %02d %02X CONTROL CHANGE";
    case kValueReedCall: return "APPEL_ANCHES %01d  %02d %02X CONTROL CHANGE";
    default: return nullptr;  // store, shutdown, transposition: no line of their own
  }
}

}  // namespace

void monitorText(uint8_t status, uint8_t data1, uint8_t data2, char* text, size_t size) {
  if (size == 0) return;
  text[0] = '\0';
  const int c = status & kChannelMask;
  switch (status & kKindMask) {
    case kNoteOn:
      std::snprintf(text, size, "CANAL %01d  NOTE %03d VELOCITE %03d NOTE ON", c, data1, data2);
      return;
    case kNoteOff:
      std::snprintf(text, size, "CANAL %01d  NOTE %03d VELOCITE %03d NOTE OFF", c, data1, data2);
      return;
    case kControlChange:
      break;
    default:
      return;
  }
  if (c == kCommandChannel) {
    if (const char* format = commandFormat(data2)) std::snprintf(text, size, format, c, data1, data2);
  } else if (c == kCombinationChannel) {
    std::snprintf(text, size, "COMBINAISON %01d", data2);
  } else {
    // Stop messages, and control changes on any other channel, read the same.
    std::snprintf(text, size, "JEU %01d  Valeur %02X Canal %02X CONTROL CHANGE", data1, data2, c);
  }
}

int MidiIo::fitMonitorWindow(Display& d) {
  DrawingIn monitor(d, kMonitorWindow);
  d.selectFont(kLineFont);
  // Every kind of line with its widest numbers: three-digit data bytes,
  // the broadest hexadecimal letters, every channel.
  const uint8_t kinds[] = {kNoteOn, kNoteOff, kControlChange};
  const uint8_t values[] = {1, 2, 3, 15, 16, 0x0A, 0x0D, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F};
  int widest = 0;
  char text[96];
  for (uint8_t kind : kinds) {
    for (int c = 0; c <= kChannelMask; ++c) {
      for (uint8_t v : values) {
        monitorText(static_cast<uint8_t>(kind | c), 127, v, text, sizeof text);
        const int w = d.textWidth(text);
        if (w > widest) widest = w;
      }
    }
  }
  // A margin of a few units after the text, then the close button.
  constexpr int kMargin = 5;
  monitorLineRight = std::max(static_cast<int>(kLineBox.right), kTextX + widest + kMargin);
  const int closeWidth = d.textWidth(kCloseLabel) + 2 * kCloseMargin;
  monitorCloseButton.area = Rect{monitorLineRight + kMargin, monitorLineRight + kMargin + closeWidth,
                                 kLineBox.top, kLineBox.bottom};
  return monitorCloseButton.area.right + kMargin;
}

void MidiIo::drawMonitorWindow(Display& d) {
  DrawingIn monitor(d, kMonitorWindow);
  d.selectFill(kBlue);
  d.fillRect(Rect{kLineBox.left, monitorLineRight, kLineBox.top, kLineBox.bottom});
  monitorCloseButton.setLabel(kCloseLabel);
  monitorCloseButton.font = kLineFont;
  monitorCloseButton.align = 0;
  monitorCloseButton.style = kFlat;
  monitorCloseButton.offColour = kRed;
  monitorCloseButton.textColour = kWhite;
  drawButtonBody(d, monitorCloseButton);
  d.setTextColour(kWhite);
  d.selectFont(kLineFont);
  d.setTextAlign(0);
  d.drawTextFitted(monitorCloseButton.area.left + kCloseMargin, kTextY, kCloseLabel, monitorCloseButton.area);
}

void MidiIo::showMonitorLine(Display& d) {
  uint8_t status, data1, data2;
  if (!monitorRing.take(status, data1, data2)) return;
  char text[96];
  monitorText(status, data1, data2, text, sizeof text);
  DrawingIn monitor(d, kMonitorWindow);
  d.selectFont(kLineFont);
  d.selectFill(kBlue);
  d.setTextAlign(0);
  d.setTextColour(kWhite);
  // An empty line still clears the box: the message shows as a blank line.
  Rect box = kLineBox;
  box.right = monitorLineRight;
  d.fillRect(box);
  d.drawText(kTextX, kTextY, text);
}
