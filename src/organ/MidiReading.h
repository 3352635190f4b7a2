// The organ's reading of every message that reaches the open input: keys,
// stops and console commands. The handler runs on the MIDI driver's thread,
// at once, while the main loop runs on its own: it changes the console's
// key masks with atomic operations (the fast path of notes), feeds the
// monitor ring, passes program changes on, and hands everything else to the
// main loop as requests in its own ring (Requests.h), which the engine turns
// into organ actions. No lock, no allocation, no printing, no drawing.
#pragma once
#include <atomic>
#include <cstdint>

struct Display;
struct Engine;
struct MidiIo;
struct Organ;
struct OrganMidiShared;

// What the handler works with, handed to it as its context pointer by the
// driver: the transport, the engine whose ring takes its requests (both
// set by the wiring before any input opens), and the organ and display it
// acts on (null between cycles: messages are then dropped). The MIDI thread
// only reads it.
struct MidiReader {
  MidiIo* io = nullptr;
  Engine* engine = nullptr;
  std::atomic<OrganMidiShared*> organ{nullptr};
  std::atomic<Display*> display{nullptr};
  // A fault was posted and waits for its box: input is ignored meanwhile.
  std::atomic<bool> faultWaiting{false};
};

// The driver's entry, once per received message: status in bits 0-7, data 1
// in bits 8-15, data 2 in bits 16-23; context is the MidiReader. MIDI thread.
void onMidiInput(uint32_t message, void* context);

// The steps of onMidiInput. MIDI thread: they see only the part of the
// Organ shared with that thread.
void noteOnReceived(MidiReader& reader, OrganMidiShared& organ, int note, int velocity, int channel);
void noteOffReceived(MidiReader& reader, OrganMidiShared& organ, int note, int velocity, int channel);
void controlChangeReceived(MidiReader& reader, OrganMidiShared& organ, int number, int value, int channel);

// The Organ the handler acts on, and the display whose redraw a received
// message asks for. The cycle loop attaches each new Organ once it is
// loaded, and detaches it before destroying it: detaching returns only when
// no handler is using it any more. Main thread.
void attachMidiOrgan(MidiReader& reader, Organ* organ, Display* display);
void detachMidiOrgan(MidiReader& reader);
// The fault's box was shown: input is read again. Main thread.
void midiFaultHandled(MidiReader& reader);

// What the board's requests do, run by the engine on the main loop.
// The board's stop switch at position (1-based through every block).
void applyBoardStop(Organ& organ, int position, bool on);
// The board's PRESETS: the combination of the stop at position.
void applyBoardPreset(Organ& organ, int position);
