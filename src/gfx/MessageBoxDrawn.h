// The message box drawn in the console's main window. Once that window is
// up, a box waits for OK in the console's own event loop, drawn over the
// middle of the first screen with the console's buttons: a desktop box would
// hold the main thread inside the toolkit's loop, and the relay cards with it.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "gfx/Button.h"
#include "gfx/Rect.h"

struct Display;

// Where the box's parts lie, in logical units (exposed for its tests).
struct MessageBoxLayout {
  Rect frame;                      // the whole box
  Rect titleBar;                   // the caption
  Rect textArea;                   // the wrapped text
  int titlePitch = 0;              // from one line's top to the next
  int textFont = 0;
  int linePitch = 0;
  // The caption and the text as wrapped, Windows-1252. A caption is one
  // line, two for a long one (a picture's path: its end names the file).
  std::vector<std::string> titleLines;
  std::vector<std::string> lines;
  Button ok;
  int shownAt = 0;                 // the count of boxes opened when it was last drawn
};

// The box for that text and caption at the display's present settings: the
// text wrapped at its spaces ('\n' starts a line) to the width of its box, a
// word too long for a line cut where it no longer fits, a smaller font when
// the lines would not fit the screen, and the box as tall as its lines.
MessageBoxLayout layoutMessageBox(Display& d, std::string_view text, std::string_view caption);

// Draws the box and waits for OK: a touch on the button, Enter, Esc or the
// space bar. Touches and keys that come while it is up are the box's alone;
// what the console had pending before it is given back. The panel under it
// is drawn again at the next pass. Main thread only.
void runDrawnMessageBox(Display& d, std::string_view text, std::string_view caption);
