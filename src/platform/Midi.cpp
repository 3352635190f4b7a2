#include "platform/Midi.h"

#include <rtmidi/RtMidi.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <type_traits>

#include "platform/Text.h"

#ifdef ORGUE_HAVE_JACK
#include <jack/jack.h>
#endif

namespace platform {

namespace {

// Our own ports carry client names with this prefix; they are left out of
// the device lists, so that opening the output does not add an "input
// device" (our output port) and trigger a rescan.
constexpr const char* kOwnClientPrefix = "orgue-console";
constexpr const char* kInputClient = "orgue-console-in";
constexpr const char* kOutputClients[kMidiLanes] = {"orgue-console-out", "orgue-console-relay"};
constexpr unsigned kInputQueueLimit = 100;
// With no port at all the driver may be absent (no JACK server): ask again
// at most this often instead of on every pass.
constexpr uint64_t kEmptyListRetryMs = 1000;

constexpr uint8_t kStatusBit = 0x80;
constexpr uint8_t kSysexStart = 0xF0;
constexpr uint8_t kSysexEnd = 0xF7;

uint64_t steadyMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The device name in a driver's port name: the client part, before the first
// ':' ("Teensy MIDI:Teensy MIDI MIDI 1 24:0" on ALSA, "ORGUE:out" on JACK).
std::string clientPart(const std::string& portName) {
  size_t colon = portName.find(':');
  return colon == std::string::npos ? portName : portName.substr(0, colon);
}

bool isOwnPort(const std::string& portName) {
  return clientPart(portName).rfind(kOwnClientPrefix, 0) == 0;
}

#ifdef ORGUE_HAVE_JACK
void quietJack(const char*) {}
#endif

}  // namespace

uint32_t packShortMessage(const unsigned char* bytes, size_t count) {
  uint32_t packed = 0;
  for (size_t i = 0; i < count && i < 3; ++i) packed |= static_cast<uint32_t>(bytes[i]) << (8 * i);
  return packed;
}

int shortMessageLength(uint8_t status) {
  if (!(status & kStatusBit) || status == kSysexStart || status == kSysexEnd) return 0;
  if (status < 0xF0) {
    const uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 2 : 3;  // program change, channel pressure
  }
  switch (status) {
    case 0xF1:  // time code quarter frame
    case 0xF3:  // song select
      return 2;
    case 0xF2:  // song position
      return 3;
    default:
      return 1;
  }
}

// ---- simulated backend ----

std::vector<uint32_t> SimulatedMidi::sentOn(MidiLane lane) const {
  const SentLog& log = sent[lane];
  int n = log.count.load(std::memory_order_acquire);
  return std::vector<uint32_t>(log.messages, log.messages + n);
}

void SimulatedMidi::clearSent() {
  for (auto& log : sent) log.count.store(0, std::memory_order_release);
}

namespace {

void simulatedInputLoop(SimulatedMidi* sim) {
  std::unique_lock<std::mutex> lock(sim->mutex);
  for (;;) {
    sim->wake.wait(lock, [sim] { return sim->hasPending || sim->stopping; });
    if (sim->stopping) return;
    uint32_t message = sim->pending;
    sim->hasPending = false;
    lock.unlock();
    // The handler runs outside the hand-over lock, as a driver callback would.
    if (MidiInputHandler h = sim->handler.load(std::memory_order_acquire)) h(message);
    lock.lock();
    sim->delivered = true;
    sim->wake.notify_all();
  }
}

bool simOutputHeld(const SimulatedMidi& sim, int index) {
  return sim.openOutputIndex >= 0 && index == sim.openOutputIndex &&
         index < static_cast<int>(sim.outputs.size()) && sim.outputs[index] == sim.openOutputName;
}

}  // namespace

// ---- RtMidi backend ----

struct RtMidiBackend {
  // The device lists as last read, our own ports left out. They are read
  // again only when the driver's port count changes.
  struct PortList {
    unsigned rawCount = ~0u;
    uint64_t retryAt = 0;
    std::vector<unsigned> ports;      // RtMidi port numbers, by device index
    std::vector<std::string> names;   // full port names, UTF-8
  };

  RtMidi::Api api = RtMidi::UNSPECIFIED;
  // Kept for the process: they list the ports and never open one.
  std::unique_ptr<RtMidiIn> probeIn;
  std::unique_ptr<RtMidiOut> probeOut;
  PortList ins;
  PortList outs;

  std::unique_ptr<RtMidiIn> input;
  std::atomic<MidiInputHandler> handler{nullptr};
  std::atomic<bool> inputError{false};

  std::unique_ptr<RtMidiOut> output[kMidiLanes];
  std::atomic<bool> outputError[kMidiLanes];
  int outputIndex = -1;
  std::string outputPortName;

  RtMidiBackend() {
    for (auto& e : outputError) e.store(false);
  }
};

namespace {

// RtMidi reports through this instead of printing or throwing once a
// callback is set; the flag, when given, tells the caller that its last call
// failed. Runs on the calling thread: only an atomic store.
void onRtError(RtMidiError::Type type, const std::string&, void* flag) {
  if (!flag) return;
  if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING) return;
  static_cast<std::atomic<bool>*>(flag)->store(true, std::memory_order_release);
}

// RtMidi's input thread (the ALSA thread or the JACK process callback).
void onRtInput(double, std::vector<unsigned char>* message, void* user) {
  if (!message || message->empty()) return;
  auto* rt = static_cast<RtMidiBackend*>(user);
  if (MidiInputHandler h = rt->handler.load(std::memory_order_acquire))
    h(packShortMessage(message->data(), message->size()));
}

template <typename Probe>
void refreshList(RtMidiBackend::PortList& list, Probe* probe) {
  if (!probe) {
    list.ports.clear();
    list.names.clear();
    return;
  }
  uint64_t now = steadyMs();
  if (list.rawCount == 0 && now < list.retryAt) return;
  unsigned raw = probe->getPortCount();
  if (raw == 0) list.retryAt = now + kEmptyListRetryMs;
  if (raw == list.rawCount) return;
  list.rawCount = raw;
  list.ports.clear();
  list.names.clear();
  for (unsigned p = 0; p < raw; ++p) {
    std::string name = probe->getPortName(p);
    if (name.empty() || isOwnPort(name)) continue;
    list.ports.push_back(p);
    list.names.push_back(name);
  }
}

template <typename T>
std::unique_ptr<T> makeClient(RtMidi::Api api, const char* name, std::atomic<bool>* errorFlag) {
  try {
    std::unique_ptr<T> client;
    if constexpr (std::is_same_v<T, RtMidiIn>)
      client = std::make_unique<T>(api, name, kInputQueueLimit);
    else
      client = std::make_unique<T>(api, name);
    client->setErrorCallback(onRtError, errorFlag);
    return client;
  } catch (const RtMidiError&) {
    // No sequencer (no /dev/snd) or no usable driver: no MIDI devices.
    return nullptr;
  }
}

std::string deviceName(const RtMidiBackend::PortList& list, int index) {
  if (index < 0 || index >= static_cast<int>(list.names.size())) return {};
  return fromUtf8(clientPart(list.names[index]));
}

}  // namespace

// ---- service ----

MidiService::~MidiService() { stop(); }

void MidiService::start(MidiApi chosen) {
  if (started) return;
  api = chosen;
  started = true;
  if (api == MidiApi::Simulated) {
    sim.stopping = false;
    sim.thread = std::thread(simulatedInputLoop, &sim);
    return;
  }
  rt = new RtMidiBackend;
  rt->api = api == MidiApi::Jack ? RtMidi::UNIX_JACK : RtMidi::LINUX_ALSA;
#ifdef ORGUE_HAVE_JACK
  // JACK prints every failed connection attempt; with no server that would
  // be a line per retry.
  if (api == MidiApi::Jack) {
    jack_set_error_function(quietJack);
    jack_set_info_function(quietJack);
  }
#endif
  rt->probeIn = makeClient<RtMidiIn>(rt->api, kOwnClientPrefix, nullptr);
  rt->probeOut = makeClient<RtMidiOut>(rt->api, kOwnClientPrefix, nullptr);
  if (!rt->probeIn || !rt->probeOut)
    std::fprintf(stderr, "orgue : pilote MIDI inaccessible (%s) : aucun périphérique MIDI\n",
                 api == MidiApi::Jack ? "JACK" : "séquenceur ALSA");
}

void MidiService::stop() {
  if (!started) return;
  closeInput();
  closeOutput();
  if (api == MidiApi::Simulated) {
    {
      std::lock_guard<std::mutex> lock(sim.mutex);
      sim.stopping = true;
    }
    sim.wake.notify_all();
    if (sim.thread.joinable()) sim.thread.join();
  } else {
    delete rt;
    rt = nullptr;
  }
  started = false;
}

int MidiService::inputCount() {
  if (!started) return 0;
  if (api == MidiApi::Simulated) return static_cast<int>(sim.inputs.size());
  refreshList(rt->ins, rt->probeIn.get());
  return static_cast<int>(rt->ins.ports.size());
}

int MidiService::outputCount() {
  if (!started) return 0;
  if (api == MidiApi::Simulated) return static_cast<int>(sim.outputs.size());
  refreshList(rt->outs, rt->probeOut.get());
  return static_cast<int>(rt->outs.ports.size());
}

std::string MidiService::inputName(int index) {
  if (!started) return {};
  if (api == MidiApi::Simulated) {
    if (index < 0 || index >= static_cast<int>(sim.inputs.size())) return {};
    return fromUtf8(sim.inputs[index]);
  }
  return deviceName(rt->ins, index);
}

std::string MidiService::outputName(int index) {
  if (!started) return {};
  if (api == MidiApi::Simulated) {
    if (index < 0 || index >= static_cast<int>(sim.outputs.size())) return {};
    return fromUtf8(sim.outputs[index]);
  }
  return deviceName(rt->outs, index);
}

int MidiService::openInput(int index, MidiInputHandler handler) {
  closeInput();
  if (!started) return kMidiFailed;
  if (api == MidiApi::Simulated) {
    int result = sim.nextInputOpenResult;
    sim.nextInputOpenResult = kMidiOk;
    if (result != kMidiOk) return result;
    if (index < 0 || index >= static_cast<int>(sim.inputs.size())) return kMidiFailed;
    sim.openInputIndex = index;
    sim.handler.store(handler, std::memory_order_release);
    return kMidiOk;
  }
  if (index < 0 || index >= static_cast<int>(rt->ins.ports.size())) return kMidiFailed;
  rt->inputError = false;
  auto in = makeClient<RtMidiIn>(rt->api, kInputClient, &rt->inputError);
  if (!in) return kMidiFailed;
  rt->handler.store(handler, std::memory_order_release);
  in->ignoreTypes(true, true, true);
  in->setCallback(onRtInput, rt);
  in->openPort(rt->ins.ports[index], "entree");
  if (rt->inputError || !in->isPortOpen()) {
    rt->handler.store(nullptr);
    return kMidiFailed;
  }
  rt->input = std::move(in);
  return kMidiOk;
}

void MidiService::closeInput() {
  if (!started) return;
  if (api == MidiApi::Simulated) {
    sim.handler.store(nullptr, std::memory_order_release);
    sim.openInputIndex = -1;
    return;
  }
  // Destroying the client stops its thread (ALSA joins it, JACK deactivates
  // the client), so no handler call outlives this.
  rt->input.reset();
  rt->handler.store(nullptr);
}

bool MidiService::outputHeld(int index) {
  if (!started) return false;
  if (api == MidiApi::Simulated) return simOutputHeld(sim, index);
  return rt->outputIndex >= 0 && index == rt->outputIndex &&
         index < static_cast<int>(rt->outs.names.size()) && rt->outs.names[index] == rt->outputPortName;
}

int MidiService::openOutput(int index) {
  if (!started) return kMidiFailed;
  if (api == MidiApi::Simulated) {
    int result = sim.nextOutputOpenResult;
    sim.nextOutputOpenResult = kMidiOk;
    if (result != kMidiOk) return result;
    if (simOutputHeld(sim, index)) return kMidiAllocated;
    closeOutput();
    if (index < 0 || index >= static_cast<int>(sim.outputs.size())) return kMidiFailed;
    sim.openOutputIndex = index;
    sim.openOutputName = sim.outputs[index];
    return kMidiOk;
  }
  if (outputHeld(index)) return kMidiAllocated;
  closeOutput();
  if (index < 0 || index >= static_cast<int>(rt->outs.ports.size())) return kMidiFailed;
  for (int lane = 0; lane < kMidiLanes; ++lane) {
    rt->outputError[lane] = false;
    auto out = makeClient<RtMidiOut>(rt->api, kOutputClients[lane], &rt->outputError[lane]);
    if (out) out->openPort(rt->outs.ports[index], "sortie");
    if (!out || rt->outputError[lane] || !out->isPortOpen()) {
      closeOutput();
      return kMidiFailed;
    }
    rt->output[lane] = std::move(out);
  }
  rt->outputIndex = index;
  rt->outputPortName = rt->outs.names[index];
  return kMidiOk;
}

int MidiService::prepareOutput() {
  if (!started) return kMidiInvalidHandle;
  if (api == MidiApi::Simulated) {
    int result = sim.nextPrepareResult;
    sim.nextPrepareResult = kMidiOk;
    if (result != kMidiOk) return result;
    return sim.openOutputIndex >= 0 ? kMidiOk : kMidiInvalidHandle;
  }
  for (auto& out : rt->output)
    if (!out || !out->isPortOpen()) return kMidiInvalidHandle;
  return kMidiOk;
}

void MidiService::closeOutput() {
  if (!started) return;
  if (api == MidiApi::Simulated) {
    sim.openOutputIndex = -1;
    sim.openOutputName.clear();
    return;
  }
  for (auto& out : rt->output) out.reset();
  rt->outputIndex = -1;
  rt->outputPortName.clear();
}

int MidiService::send(MidiLane lane, uint32_t packed) {
  const int length = shortMessageLength(static_cast<uint8_t>(packed & 0xFF));
  if (length == 0) return kMidiOk;
  if (api == MidiApi::Simulated) {
    if (sim.openOutputIndex.load(std::memory_order_acquire) < 0) return kMidiFailed;
    if (sim.failNextSend.exchange(false)) return kMidiFailed;
    SimulatedMidi::SentLog& log = sim.sent[lane];
    int n = log.count.load(std::memory_order_relaxed);
    if (n < SimulatedMidi::kSentCapacity) {
      log.messages[n] = packed;
      log.count.store(n + 1, std::memory_order_release);
    }
    return kMidiOk;
  }
  RtMidiOut* out = rt ? rt->output[lane].get() : nullptr;
  if (!out) return kMidiFailed;
  const unsigned char bytes[3] = {static_cast<unsigned char>(packed & 0xFF),
                                  static_cast<unsigned char>((packed >> 8) & 0xFF),
                                  static_cast<unsigned char>((packed >> 16) & 0xFF)};
  rt->outputError[lane].store(false, std::memory_order_relaxed);
  out->sendMessage(bytes, static_cast<size_t>(length));
  return rt->outputError[lane].load(std::memory_order_acquire) ? kMidiFailed : kMidiOk;
}

void MidiService::simulateInput(uint32_t packed) {
  if (!started || api != MidiApi::Simulated || sim.openInputIndex < 0) return;
  std::unique_lock<std::mutex> lock(sim.mutex);
  sim.pending = packed;
  sim.hasPending = true;
  sim.delivered = false;
  sim.wake.notify_all();
  sim.wake.wait(lock, [this] { return sim.delivered; });
}

}  // namespace platform
