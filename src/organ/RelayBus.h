// Relay cards and key contacts on the parallel port.
#pragma once
#include <atomic>
#include <cstdint>
struct Organ;

// Set when the port driver cannot be opened; never cleared again. The relay
// bus then neither writes the cards nor reads the key contacts.
extern std::atomic<bool> gPortUnavailable;

void sendRelayOutputs(Organ& organ);
void readPortInputs(Organ& organ);
void writeCardByte(Organ& organ, uint8_t address, uint8_t data, uint8_t controlBase);
