// The two entry windows of the combination labels: the number keypad
// (kKeypadWindow, "NUM COMB") that calls up a combination by its number, and
// the name keyboard (kNameKeyboardWindow, "NOM COMBINAISON") that edits the
// name ENREG will store.
#pragma once
struct Organ;
struct Display;
struct Press;
struct Button;

constexpr int kMaxNameLength = 18;

// Presses on the panel's combination labels open the windows.
void touchCombinationNumber(Organ& organ, Display& display, const Press& press);
void touchCombinationName(Organ& organ, Display& display, const Press& press);
void openNumberKeypad(Organ& organ, Display& display);
void openNameKeyboard(Organ& organ, Display& display);
// The same keyboard typing into text (room for maxLength characters and the
// zero) instead, shown on label as it goes and placed clear of it; OK hides
// it and sets organ.otherName.confirmed, with nothing else changed. The
// caller's screen stays the active one.
void openNameKeyboardFor(Organ& organ, Display& display, const char* title, char* text, int maxLength,
                         Button& label);
// Ends such an entry (confirmed or not) and hides the keyboard.
void closeNameKeyboardFor(Organ& organ, Display& display);
// Draw every key into the current window.
void drawNumberKeypad(Organ& organ, Display& display);
void drawNameKeyboard(Organ& organ, Display& display);
// Presses in the number keypad's and the name keyboard's windows.
void numberKeypadPress(Organ& organ, Display& display, const Press& press);
void nameKeyboardPress(Organ& organ, Display& display, const Press& press);
