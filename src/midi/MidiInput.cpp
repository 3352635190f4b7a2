#include "midi/MidiInput.h"

#include <atomic>
#include <thread>

#include "midi/MidiIo.h"

namespace {

// How many handler calls have begun and ended. A call counts itself in
// before it reads the state it acts on, so a call that still got the old
// state is among those the main thread counts after replacing it; it waits
// until that many have ended. Calls come one after the other from the one
// open input's thread (a reopened input's thread is stopped before the next
// one starts), so they end in order. Unlike waiting for "no call running",
// this cannot starve under a flood.
std::atomic<uint64_t> gHandlersBegun{0};
std::atomic<uint64_t> gHandlersEnded{0};
thread_local bool tInHandler = false;

}  // namespace

MidiHandlerScope::MidiHandlerScope() {
  gHandlersBegun.fetch_add(1);
  tInHandler = true;
}

MidiHandlerScope::~MidiHandlerScope() {
  tInHandler = false;
  gHandlersEnded.fetch_add(1);
}

bool onMidiInputThread() { return tInHandler; }

void waitForMidiHandlers() {
  const uint64_t begun = gHandlersBegun.load();
  while (gHandlersEnded.load() < begun) std::this_thread::yield();
}

void feedMonitor(MidiIo& io, uint8_t status, uint8_t data1, uint8_t data2) {
  io.monitorRing.put(status, data1, data2);
}
