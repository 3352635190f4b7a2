// The input side of the transport: the count of handler calls that lets the
// main thread wait until none uses what it is about to change, and the
// monitor ring's feed. What a received message means to the console is read
// above this layer (organ/MidiReading.h); its handler is handed to
// MidiIo::openInput.
#pragma once
#include <cstdint>

struct MidiIo;

// Held by the driver's handler for the whole of each call. A call counts
// itself in before it reads anything the main thread may replace, and out
// when it ends. MIDI thread.
struct MidiHandlerScope {
  MidiHandlerScope();
  ~MidiHandlerScope();
  MidiHandlerScope(const MidiHandlerScope&) = delete;
  MidiHandlerScope& operator=(const MidiHandlerScope&) = delete;
};

// Returns once every handler call begun before it has ended (one that
// starts later sees what the caller changed before). Main thread.
void waitForMidiHandlers();
// True on the thread running the handler, while it runs.
bool onMidiInputThread();

// Puts one received message in the monitor ring. MIDI thread.
void feedMonitor(MidiIo& io, uint8_t status, uint8_t data1, uint8_t data2);
