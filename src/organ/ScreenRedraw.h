// The console screens' redraw, run once per pass of the main loop by the
// Display's refresh: handlers only leave requests (panelRedraw,
// redrawRequest) and the screen named by activeScreen is drawn here.
#pragma once
#include "organ/Organ.h"

// Every control of the stop panel, in window 0.
void fullPanelRedraw(Organ& organ);
// The keyboards of the virtual keyboards window whose keys changed.
void drawVirtualKeyboardKeys(Organ& organ);
// (screenRedraw, drawOutputRanks: app/Steps.h)
