// Combination memory on the console: recall, store, the appel pass, the
// pistons, INCR/DECR, ENREG, Copy/Paste, the keypad and the name keyboard.
#pragma once
struct Organ;
struct Display;
struct Press;

// Combination 999 doubles as the clipboard of Copy and Paste.
constexpr int kClipboardCombination = 999;
constexpr int kLastCombination = 999;

// Stored stop states and name of combination n into the stops, the edited
// name and the name label. Draws nothing, sends nothing.
void recallCombination(Organ& organ, int n);
// Every stop's state byte and the edited name into combination n.
void storeCombination(Organ& organ, int n);
// With ENVOI on, announces (on) or cancels (off) every stop that is exactly on.
void appelPass(Organ& organ, int on);

// Pointer handlers of the stop panel; each acts only on its own button.
void touchPistons(Organ& organ, Display& display, const Press& press);
void touchIncr(Organ& organ, Display& display, const Press& press);
void touchDecr(Organ& organ, Display& display, const Press& press);
void touchEnreg(Organ& organ, Display& display, const Press& press);
void touchCopy(Organ& organ, Display& display, const Press& press);
void touchPaste(Organ& organ, Display& display, const Press& press);
// A wheel turn of delta steps the combination number.
void wheelStep(Organ& organ, Display& display, int delta);

// Lights piston n alone when the organ has one of that number; otherwise the
// lit piston stays.
void lightPiston(Organ& organ, int n);
void drawPistons(Organ& organ, Display& display);
// The current combination on its label: "%3d" or "%d".
void showCombinationNumber(Organ& organ, Display& display, const char* format);
