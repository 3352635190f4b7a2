// The virtual keyboards: the console's keyboards drawn on screen, played by
// touch and by typing, each key drawn in the colour of its state.
#pragma once

struct Organ;

// A press in the virtual keyboards' window.
void touchVirtualKeyboards(Organ& organ);
// A key typed while the virtual keyboards are shown.
void typedVirtualKey(Organ& organ, int key);
// One key of a virtual keyboard at the keyboard's origin, in a colour number.
void drawKey(int x, int y, int key, int colour);
