// The drawn touch control. There are no platform controls: every button is
// drawn here and a press belongs to it when the pointer lies in its area,
// edges included.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "gfx/Rect.h"

struct Display;
struct Press;

constexpr int kLabelCapacity = 256;
constexpr int kLongLabel = 64;   // a label longer than this ...
constexpr int kCutLabel = 18;    // ... is cut to this many characters

enum ButtonStyle : int { kRaised = 0, kFlat = 1, kMarked = 2 };

struct Button {
  char name[32] = {};
  Rect area{0, 20, 460, 480};
  int state = 0;
  int style = kRaised;
  int font = 11;
  std::unique_ptr<char[]> label{new char[kLabelCapacity]()};
  int offColour = 1;
  int onColour = 4;
  int textColour = 15;
  int align = 1;
  int alignAux = 0;

  void setLabel(std::string_view text);
  std::string_view labelText() const { return label.get(); }
  void setName(std::string_view text);
};

extern const int kLabelBaseline[18];

void drawButtonBody(Display& d, const Button& b);
void drawButton(Display& d, Button& b);
// The confirmation box is drawn in the main window, whatever window the
// caller draws in. The box is at least 150 units wide and as wide as its
// text needs.
void showConfirmBox(Display& d, int x, int y, std::string_view text, int framed);
// Fills the whole box shown last in black (nothing when none is shown).
void eraseConfirmBox(Display& d);
// 1 CANCEL (the box is erased), 2 OK, -1 elsewhere.
int confirmBoxHit(Display& d, const Press& press);
// Draws the text in a blue box and waits for a touch.
void showBanner(Display& d, std::string_view text);
void showBanner(Display& d, std::string_view text, const Rect& box);
