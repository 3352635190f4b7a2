// "O_MOVES.H": the loaded organ's routing and card output written as C
// source for the console's embedded controller.
#pragma once
#include <string>

struct Organ;

// Writes "O_MOVES.H" in the current folder for the loaded organ. A move with
// the wrong kind letter is reported in a message box and left out; when the
// file cannot be written the load goes on without it.
void writeControllerSource(Organ& organ);

// The text of "O_MOVES.H" (reports the wrong moves as it goes).
std::string controllerSourceText(const Organ& organ);
