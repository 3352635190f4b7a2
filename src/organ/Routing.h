// Key masks to rank masks: transposition, couplers, the drawn stops' moves
// and the mixtures. Masks are active-low: a 0 bit is a key down or a pipe
// speaking.
#pragma once
#include <cstdint>
struct Organ;

// Key-range move: keys [firstSource, firstSource + count) of src (1-based)
// pressed clear the bits from firstDestination on in dest.
void O_Move_N1_N2(uint64_t& dest, uint64_t src, int firstDestination, int firstSource, int count);
void routeKeys(Organ& organ);
void resetInputKeys(Organ& organ, bool allPressed);
int touchTransposeUp(Organ& organ);
int touchTransposeDown(Organ& organ);
// The transposition command received on the command channel.
void setTransposition(Organ& organ, int value);
