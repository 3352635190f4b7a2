// The on-screen menu, the keyboard mode button and the farewell screen.
#pragma once
struct Organ;
struct Press;

// Pointer dispatch of a press in the main window; returns -1 to go on, 0 to
// end the program, 2 to restart with organ.organFilePath.
int mainWindowPress(Organ& organ);
// A press in the main window: 0 end the program, 2 restart with
// organ.organFilePath, -1 the press was outside an open menu, else 1.
int menuHandler(Organ& organ, const Press& press);
// True while the menu is unfolded and the pointer lies on one of its
// buttons: the press is the menu's, whatever lies under it.
bool menuCovers(const Organ& organ, const Press& press);
// A press on the keyboard mode button shows or hides the virtual keyboard.
void touchKeyboardModeButton(Organ& organ, const Press& press);
// Tells the organist the combinations are kept, and waits for a touch.
void showFarewellScreen(Organ& organ);
