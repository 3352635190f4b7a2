// Combination memory on the console: recall, store, the appel pass, the
// pistons, INCR/DECR, ENREG, Copy/Paste, the keypad and the name keyboard.
#pragma once
struct Organ;

void recallCombination(Organ& organ, int n);
void storeCombination(Organ& organ, int n);
void appelPass(Organ& organ, int on);
