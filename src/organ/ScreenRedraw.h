// The console screens' redraw, run once per pass of the main loop by the
// Display's refresh: handlers only leave requests (panelRedraw,
// redrawRequest) and the screen named by activeScreen is drawn here.
#pragma once
#include "organ/Organ.h"

// Every control of the stop panel, in kMainWindow.
void fullPanelRedraw(Organ& organ, Display& display);
// The keyboards of the virtual keyboards window whose keys changed.
void drawVirtualKeyboardKeys(Organ& organ, Display& display);
// The screen activeScreen names, in its window, when a redraw was asked;
// then what organ actions marked (drawMarked).
void screenRedraw(Organ& organ, Display& display);
void drawScreen(Organ& organ, Display& display);
// What organ actions changed since the last refresh (Organ::redrawMarks),
// drawn in the main window: the stops whose state changed, the pistons, the
// labels, the controls. Kept while the recorder or the player owns the screen.
void drawMarked(Organ& organ, Display& display);
// The output ranks window: each rank's pipes, speaking or silent, drawn in
// the current window.
void drawOutputRanks(Organ& organ, Display& display);

// The drawing of one virtual keyboard key belongs to the virtual keyboards,
// above this layer; filled by app/ (a null entry draws nothing).
struct VirtualKeyHooks {
  // One key at the keyboard's origin, in a colour number.
  void (*drawKey)(Display& display, int x, int y, int key, int colour) = nullptr;
};
extern VirtualKeyHooks gVirtualKeyHooks;
