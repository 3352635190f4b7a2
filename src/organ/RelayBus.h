// Relay cards and key contacts on the parallel port.
#pragma once
#include <cstdint>
struct Organ;

void sendRelayOutputs(Organ& organ);
void readPortInputs(Organ& organ);
void writeCardByte(Organ& organ, uint8_t address, uint8_t data, uint8_t controlBase);
