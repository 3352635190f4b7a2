// The two entry windows of the combination labels: the number keypad
// (kKeypadWindow, "NUM COMB") that calls up a combination by its number, and
// the name keyboard (kNameKeyboardWindow, "NOM COMBINAISON") that edits the
// name ENREG will store.
#pragma once
struct Organ;
struct Press;

constexpr int kMaxNameLength = 18;

// Presses on the panel's combination labels open the windows.
void touchCombinationNumber(Organ& organ, const Press& press);
void touchCombinationName(Organ& organ, const Press& press);
void openNumberKeypad(Organ& organ);
void openNameKeyboard(Organ& organ);
// Draw every key into the current window.
void drawNumberKeypad(Organ& organ);
void drawNameKeyboard(Organ& organ);
// Presses in the number keypad's and the name keyboard's windows.
void numberKeypadPress(Organ& organ, const Press& press);
void nameKeyboardPress(Organ& organ, const Press& press);
