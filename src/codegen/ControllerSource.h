// "O_MOVES.H": the loaded organ's routing and card output written as C
// source for the console's embedded controller.
#pragma once
struct Organ;

// Writes "O_MOVES.H" in the current folder for the loaded organ.
void writeControllerSource(Organ& organ);
