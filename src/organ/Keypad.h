// The two entry windows of the combination labels: the number keypad
// (kKeypadWindow, "NUM COMB") that calls up a combination by its number, and
// the name keyboard (kNameKeyboardWindow, "NOM COMBINAISON") that edits the
// name ENREG will store.
#pragma once
struct Organ;
struct Display;
struct Press;

constexpr int kMaxNameLength = 18;

// Presses on the panel's combination labels open the windows.
void touchCombinationNumber(Organ& organ, Display& display, const Press& press);
void touchCombinationName(Organ& organ, Display& display, const Press& press);
void openNumberKeypad(Organ& organ, Display& display);
void openNameKeyboard(Organ& organ, Display& display);
// Draw every key into the current window.
void drawNumberKeypad(Organ& organ, Display& display);
void drawNameKeyboard(Organ& organ, Display& display);
// Presses in the number keypad's and the name keyboard's windows.
void numberKeypadPress(Organ& organ, Display& display, const Press& press);
void nameKeyboardPress(Organ& organ, Display& display, const Press& press);
