// The messages the console sends. Every MIDI message of the system goes out
// through these operations; nothing is sent while no output is open.
// Channel indices are 0..15 (the low four bits of the status byte).
#pragma once
#include <cstdint>

constexpr int kProgramChannel = 8;
constexpr int kStopChannel = 9;
constexpr int kCommandChannel = 13;
constexpr int kCombinationChannel = 14;

// Packed short message: status in bits 0-7, data 1 in 8-15, data 2 in 16-23.
// Returns the platform's result, 0 on success; 0 without sending when closed.
int sendShortMessage(uint32_t packed);
void sendNoteOn(int note, int velocity, int channel);
void sendNoteOff(int note, int velocity, int channel);
void sendProgramChange(int program, int channel);
// A program change the sampler must get even when no output is open yet (the
// combinations load before the devices open at power-on): sent now when it
// can be, else once the output opens. A later call replaces one still
// waiting; a program below 0 withdraws it. Main thread.
void sendProgramChangeOnceOpen(int program, int channel);
// The value comes first, the controller number second.
void sendControlChange(int value, int controller, int channel);
// Whether an output device is open (outOpen).
bool midiOutputOpen();
