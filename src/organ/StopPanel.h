// The stop panel: touching stops, ENVOI, RENVOI, block cancels, T boxes;
// drawing it; announcing stops over MIDI.
#pragma once
#include <cstdint>
#include <string>

#include "gfx/Rect.h"

struct Organ;
struct Display;
struct Press;
struct OrganMidiShared;
struct Stop;
struct StopBlock;


int touchStops(Organ& organ, Display& display, const Press& press);          // the touched stop's number, or -1
void touchEnvoi(Organ& organ, Display& display, const Press& press);
void touchRenvoi(Organ& organ, Display& display, const Press& press);
void touchBlockCancels(Organ& organ, Display& display, const Press& press);
void touchTBoxes(Organ& organ, const Press& press);
void drawStopPanel(Organ& organ, Display& display);
// One stop message: control change on the stop channel, controller number
// stateByte * 16 + block index, value the stop number.
void sendStopMessage(Organ& organ, int block, const Stop& stop);
// The same with a state byte other than the stop's own (the appel pass).
void sendStopState(int block, const Stop& stop, uint8_t stateByte);
void sendAllStops(Organ& organ);
// The stop at 1-based position through all blocks, or null; block receives
// its block index.
Stop* stopAtPosition(OrganMidiShared& organ, int position, int* block);

// Drawing helpers shared by the console screens (current window).
// The stop's picture on or off whatever its state, with its number.
void drawStopPicture(const Organ& organ, Display& display, const Stop& stop, bool on);
// The extension boxes as the state byte gives them.
void drawExtensionBoxes(const Organ& organ, Display& display, const Stop& stop, uint8_t stateByte);
// The T box: grey while not set; on a drawn stop, the pulse's phase.
void drawTBox(Organ& organ, Display& display, const Stop& stop);
// Every stop whose state byte or T box changed since it was last shown.
void drawChangedStops(Organ& organ, Display& display);
// A picture button (control buttons, pistons, keys): on or off picture.
void showButton(Display& display, const Stop& button, bool on);
// A momentary control: on picture, a wait of ms, off picture.
void flashButton(Display& display, const Stop& button, int ms);
// Every stop of every block, couplers included, to state 0.
void clearAllStops(Organ& organ);

// Makes count stops in the block, each with the two pictures, laid out from
// rect's origin in the block's columns with the gaps between them; a row that
// would leave the screen starts again below. rect ends at the last stop.
// Picture sizes follow the display's screen settings.
int layoutStopBlock(const Display& display, StopBlock& block, int count, const std::string& onPath,
                    const std::string& offPath, Rect& rect, int font, int gapX, int gapY);
