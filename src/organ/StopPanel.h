// The stop panel: touching stops, ENVOI, RENVOI, block cancels, T boxes;
// drawing it; announcing stops over MIDI.
#pragma once
struct Organ;
struct Stop;

int touchStops(Organ& organ);           // the touched stop's number, or -1
void touchEnvoi(Organ& organ);
void touchRenvoi(Organ& organ);
void touchBlockCancels(Organ& organ);
void touchTBoxes(Organ& organ);
void drawStopPanel(Organ& organ);
// One stop message: control change on the stop channel, controller number
// stateByte * 16 + block index (low 8 bits), value the stop number.
void sendStopMessage(Organ& organ, int block, const Stop& stop);
void sendAllStops(Organ& organ);
void cancelAllStopsRemote(Organ& organ);
// MIDI input: set the stop at 1-based position (through all blocks) on or off.
void setStopByPosition(Organ& organ, int position, int on);
