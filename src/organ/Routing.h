// Key masks to rank masks: transposition, couplers, the drawn stops' moves
// and the mixtures. Masks are active-low: a 0 bit is a key down or a pipe
// speaking.
#pragma once
#include <cstdint>
struct Organ;

// Key-range move: keys [firstSource, firstSource + count) of src (1-based)
// pressed clear the bits from firstDestination on in dest.
void O_Move_N1_N2(uint64_t& dest, uint64_t src, int firstDestination, int firstSource, int count);
// Resolves the organ's moves and mixtures into the tables the routing pass
// runs on; wrong entries are left out and reported in one message box. Called
// once at the end of organ loading (main thread).
void prepareRouting(Organ& organ);
// One pass over the plan prepareRouting made (none: nothing is routed).
void routeKeys(Organ& organ);
void resetInputKeys(Organ& organ, bool allPressed);
