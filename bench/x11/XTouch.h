// A touch on the console's main window sent through the X server, for the
// touch bench. Xlib's names (None, Status, Window…) clash with the console's,
// so Xlib stays in XTouch.cpp.
#pragma once

struct XTouch;

// A connection of its own to the display, aimed at the first window SDL
// made (the console's main window); null without a display or that window.
XTouch* openXTouch();
// The finger comes down at this pixel of the window (the pointer moves
// there, the first button is pressed), and lifts.
void sendXPress(XTouch* t, int px, int py);
void sendXRelease(XTouch* t, int px, int py);
void closeXTouch(XTouch* t);
