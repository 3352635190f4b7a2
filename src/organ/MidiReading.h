// The organ's reading of every message that reaches the open input: keys,
// stops and console commands. The handler runs on
// the MIDI driver's thread, at once, while the main loop runs on its own: it
// only changes single bits and values of the Organ with atomic operations,
// feeds the monitor ring, passes program changes on, and hands everything
// slow (boxes, files, processes) to the main loop. No lock, no allocation,
// no printing, no drawing.
#pragma once
#include <cstdint>

struct Display;
struct MidiIo;
struct Organ;
struct OrganMidiShared;

// The driver's entry, once per received message: status in bits 0-7, data 1
// in bits 8-15, data 2 in bits 16-23. MIDI thread.
void onMidiInput(uint32_t message);

// The steps of onMidiInput, on the Organ the handler is attached to. MIDI
// thread: they see only the part of the Organ shared with that thread.
void noteOnReceived(MidiIo& io, OrganMidiShared& organ, int note, int velocity, int channel);
void noteOffReceived(MidiIo& io, OrganMidiShared& organ, int note, int velocity, int channel);
void controlChangeReceived(MidiIo& io, OrganMidiShared& organ, int number, int value, int channel);

// The Organ the handler acts on, and the display whose redraw a received
// message asks for (none: no request). The cycle loop attaches each new
// Organ once it is loaded, and detaches it before destroying it: detaching
// returns only when no handler is using it any more. Main thread.
void attachMidiOrgan(Organ* organ, Display* display);
void detachMidiOrgan();
