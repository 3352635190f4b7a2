// Buttons lit a moment without holding anything back. An action that
// cannot wait for the screen (the board's ENREG, RENVOI, INCR and DECR, a
// PRESETS stop called from the board, TACET) asks for its button's light
// here; the screen shows it on its next refresh and puts it out when its
// time is up, while the organ goes on sounding.
#pragma once
#include <cstdint>

struct Display;
struct Organ;
struct Stop;

// The button's on picture for ms, then its off picture (main loop).
void lightButton(Organ& organ, const Stop& button, int ms);
// TACET's picture lit for ms.
void lightTacet(Organ& organ, int ms);
// A stop's on picture for ms, then the stop drawn again as it stands.
void lightStop(Organ& organ, Stop& stop, int ms);
// The screen's step: lights asked for since the last one are shown, those
// whose time is up put out. Nothing is drawn over the recorder's deck.
void showLights(Organ& organ, Display& display, uint64_t nowMs);
// When the next light goes out (ms); ~0 when none is lit or waiting.
uint64_t lightsDeadlineMs(const Organ& organ, uint64_t nowMs);
