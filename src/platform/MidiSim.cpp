// The simulated MIDI backend: named devices that a script plugs and unplugs,
// input delivered on a thread of its own (as a driver would), output
// recorded per lane.
#include <mutex>

#include "platform/LoopWake.h"
#include "platform/MidiBackends.h"
#include "platform/RealTime.h"
#include "platform/Text.h"

namespace platform {

std::vector<uint32_t> SimulatedMidi::sentOn(MidiLane lane) const {
  const SentLog& log = sent[lane];
  // Pairs with the release store in simSend: the n messages counted here were fully written before
  // the count was raised, so a count of 2 copies messages[0] and messages[1].
  int n = log.count.load(std::memory_order_acquire);
  return std::vector<uint32_t>(log.messages, log.messages + n);
}

void SimulatedMidi::clearSent() {
  // Only the counts go back to zero; the old words stay in the arrays until later sends overwrite
  // them.
  for (auto& log : sent) log.count.store(0, std::memory_order_release);
}

namespace {

void simulatedInputLoop(SimulatedMidi* sim) {
  bool raised = false;
  std::unique_lock<std::mutex> lock(sim->mutex);
  for (;;) {
    // One condition variable serves both directions: this loop waits for hasPending or stopping,
    // simDeliver for delivered. Hence notify_all, and a predicate on each wait.
    sim->wake.wait(lock, [sim] { return sim->hasPending || sim->stopping; });
    // Tested before the message is taken, so a stop wins over a message still pending.
    if (sim->stopping) return;
    uint32_t message = sim->pending;
    sim->hasPending = false;
    lock.unlock();
    // The stand-in of a driver thread asks for a driver thread's priority.
    if (!raised) {
      raiseMidiThread();
      raised = true;
    }
    // The handler runs outside the hand-over lock, as a driver callback would.
    if (MidiInputHandler h = sim->handler.load(std::memory_order_acquire)) {
      h(message, sim->handlerContext.load(std::memory_order_relaxed));
      // As the real driver's callback does: the main loop must see it now.
      wakeMainLoop();
    }
    lock.lock();
    // Set once the handler has returned, or when none is installed, so simDeliver is released
    // either way.
    sim->delivered = true;
    sim->wake.notify_all();
  }
}

std::string simName(const std::vector<std::string>& names, int index) {
  if (index < 0 || index >= static_cast<int>(names.size())) return {};
  return fromUtf8(names[index]);
}

}  // namespace

void simStart(SimulatedMidi& sim) {
  // Written without the lock because the loop's thread does not exist yet; it also allows a new
  // start after simStop.
  sim.stopping = false;
  sim.thread = std::thread(simulatedInputLoop, &sim);
}

void simStop(SimulatedMidi& sim) {
  {
    // Under the mutex, the flag cannot change between the loop's test of its predicate and its
    // sleep, where the wake-up would be lost.
    std::lock_guard<std::mutex> lock(sim.mutex);
    sim.stopping = true;
  }
  sim.wake.notify_all();
  if (sim.thread.joinable()) sim.thread.join();
}

int simInputCount(const SimulatedMidi& sim) { return static_cast<int>(sim.inputs.size()); }
int simOutputCount(const SimulatedMidi& sim) { return static_cast<int>(sim.outputs.size()); }
std::string simInputName(const SimulatedMidi& sim, int index) { return simName(sim.inputs, index); }
std::string simOutputName(const SimulatedMidi& sim, int index) { return simName(sim.outputs, index); }

int simOpenInput(SimulatedMidi& sim, int index, MidiInputHandler handler, void* context) {
  int result = sim.nextInputOpenResult;
  // A scripted result serves one call only, whether or not the index is valid.
  sim.nextInputOpenResult = kMidiOk;
  if (result != kMidiOk) return result;
  if (index < 0 || index >= static_cast<int>(sim.inputs.size())) return kMidiFailed;
  sim.openInputIndex = index;
  // The context first: a handler seen is seen with its own context.
  sim.handlerContext.store(context, std::memory_order_relaxed);
  sim.handler.store(handler, std::memory_order_release);
  return kMidiOk;
}

void simCloseInput(SimulatedMidi& sim) {
  sim.handler.store(nullptr, std::memory_order_release);
  sim.openInputIndex = -1;
}

bool simOutputHeld(const SimulatedMidi& sim, int index) {
  // The name is compared as well as the index, since the list may have changed: with "A" and "B"
  // plugged and B open at 1, unplugging A moves B to 0, and neither index counts as held.
  return sim.openOutputIndex >= 0 && index == sim.openOutputIndex &&
         index < static_cast<int>(sim.outputs.size()) && sim.outputs[index] == sim.openOutputName;
}

int simOpenOutput(SimulatedMidi& sim, int index) {
  int result = sim.nextOutputOpenResult;
  sim.nextOutputOpenResult = kMidiOk;
  if (result != kMidiOk) return result;
  if (simOutputHeld(sim, index)) return kMidiAllocated;
  // Whatever was open is closed before the index is checked, so a bad index leaves no output open,
  // while a scripted refusal above leaves the old one as it was.
  simCloseOutput(sim);
  if (index < 0 || index >= static_cast<int>(sim.outputs.size())) return kMidiFailed;
  sim.openOutputIndex = index;
  sim.openOutputName = sim.outputs[index];
  return kMidiOk;
}

int simPrepareOutput(SimulatedMidi& sim) {
  int result = sim.nextPrepareResult;
  sim.nextPrepareResult = kMidiOk;
  if (result != kMidiOk) return result;
  return sim.openOutputIndex >= 0 ? kMidiOk : kMidiInvalidHandle;
}

void simCloseOutput(SimulatedMidi& sim) {
  sim.openOutputIndex = -1;
  sim.openOutputName.clear();
}

int simSend(SimulatedMidi& sim, MidiLane lane, uint32_t packed, int length) {
  if (sim.openOutputIndex.load(std::memory_order_acquire) < 0) return kMidiFailed;
  // The exchange consumes the flag, so one request fails one send; a send with no output open
  // returns earlier and leaves it set.
  if (sim.failNextSend.exchange(false)) return kMidiFailed;
  SimulatedMidi::SentLog& log = sim.sent[lane];
  int n = log.count.load(std::memory_order_relaxed);
  // Once the log is full the message is not recorded, but the send still succeeds.
  if (n < SimulatedMidi::kSentCapacity) {
    log.messages[n] = packed;
    log.count.store(n + 1, std::memory_order_release);
  }
  return kMidiOk;
}

void simDeliver(SimulatedMidi& sim, uint32_t packed) {
  std::unique_lock<std::mutex> lock(sim.mutex);
  sim.pending = packed;
  sim.hasPending = true;
  // Cleared under the same lock that posts the message, so the wait below cannot end on the
  // previous delivery. It needs the thread of simStart running, as only that loop sets it again.
  sim.delivered = false;
  sim.wake.notify_all();
  sim.wake.wait(lock, [&sim] { return sim.delivered; });
}

}  // namespace platform
