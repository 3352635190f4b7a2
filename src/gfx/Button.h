// The drawn touch control. There are no platform controls: every button is
// drawn here and a press belongs to it when the pointer lies in its area,
// edges included.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "gfx/Rect.h"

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

void drawButtonBody(const Button& b);
void drawButton(Button& b);
// 1 when the recorded pointer lies inside r, every edge included.
int hitTest(const Rect& r);
// The box is at least 150 units wide and as wide as its text needs.
void showConfirmBox(int x, int y, std::string_view text, int framed);
// Fills the whole box shown last in black (nothing when none is shown).
void eraseConfirmBox();
// 1 CANCEL (the box is erased), 2 OK, -1 elsewhere.
int confirmBoxHit();
// Draws the text in a blue box and waits for a touch.
void showBanner(std::string_view text);
void showBanner(std::string_view text, const Rect& box);
