// The RtMidi backend: the ALSA sequencer (the default) or a JACK server.
// A driver that cannot be reached (no sequencer, no server) leaves a backend
// with no devices.
#include <rtmidi/RtMidi.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/Clock.h"
#include "platform/LoopWake.h"
#include "platform/MidiBackends.h"
#include "platform/RealTime.h"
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
  std::atomic<void*> handlerContext{nullptr};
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
  // The ALSA input thread is RtMidi's own, started with the normal policy:
  // it asks for its priority at its first message (each reopened input has
  // a new thread). A JACK server's process thread is left as JACK set it.
  thread_local bool raised = false;
  if (!raised && rt->api == RtMidi::LINUX_ALSA) {
    raiseMidiThread();
    raised = true;
  }
  if (MidiInputHandler h = rt->handler.load(std::memory_order_acquire)) {
    h(packShortMessage(message->data(), message->size()), rt->handlerContext.load(std::memory_order_relaxed));
    // The main loop carries the message's effects out: wake it (one write
    // per burst of messages).
    wakeMainLoop();
  }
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

RtMidiBackend* rtStart(MidiApi api) {
  auto* rt = new RtMidiBackend;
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
  return rt;
}

void rtStop(RtMidiBackend* rt) { delete rt; }

int rtInputCount(RtMidiBackend& rt) {
  refreshList(rt.ins, rt.probeIn.get());
  return static_cast<int>(rt.ins.ports.size());
}

int rtOutputCount(RtMidiBackend& rt) {
  refreshList(rt.outs, rt.probeOut.get());
  return static_cast<int>(rt.outs.ports.size());
}

std::string rtInputName(const RtMidiBackend& rt, int index) { return deviceName(rt.ins, index); }
std::string rtOutputName(const RtMidiBackend& rt, int index) { return deviceName(rt.outs, index); }

int rtOpenInput(RtMidiBackend& rt, int index, MidiInputHandler handler, void* context) {
  if (index < 0 || index >= static_cast<int>(rt.ins.ports.size())) return kMidiFailed;
  rt.inputError = false;
  auto in = makeClient<RtMidiIn>(rt.api, kInputClient, &rt.inputError);
  if (!in) return kMidiFailed;
  // The context first: a handler seen is seen with its own context.
  rt.handlerContext.store(context, std::memory_order_relaxed);
  rt.handler.store(handler, std::memory_order_release);
  in->ignoreTypes(true, true, true);
  in->setCallback(onRtInput, &rt);
  in->openPort(rt.ins.ports[index], "entree");
  if (rt.inputError || !in->isPortOpen()) {
    rt.handler.store(nullptr);
    return kMidiFailed;
  }
  rt.input = std::move(in);
  return kMidiOk;
}

void rtCloseInput(RtMidiBackend& rt) {
  // Destroying the client stops its thread (ALSA joins it, JACK deactivates
  // the client), so no handler call outlives this.
  rt.input.reset();
  rt.handler.store(nullptr);
}

bool rtOutputHeld(const RtMidiBackend& rt, int index) {
  return rt.outputIndex >= 0 && index == rt.outputIndex &&
         index < static_cast<int>(rt.outs.names.size()) && rt.outs.names[index] == rt.outputPortName;
}

int rtOpenOutput(RtMidiBackend& rt, int index) {
  if (rtOutputHeld(rt, index)) return kMidiAllocated;
  rtCloseOutput(rt);
  if (index < 0 || index >= static_cast<int>(rt.outs.ports.size())) return kMidiFailed;
  for (int lane = 0; lane < kMidiLanes; ++lane) {
    rt.outputError[lane] = false;
    auto out = makeClient<RtMidiOut>(rt.api, kOutputClients[lane], &rt.outputError[lane]);
    if (out) out->openPort(rt.outs.ports[index], "sortie");
    if (!out || rt.outputError[lane] || !out->isPortOpen()) {
      rtCloseOutput(rt);
      return kMidiFailed;
    }
    rt.output[lane] = std::move(out);
  }
  rt.outputIndex = index;
  rt.outputPortName = rt.outs.names[index];
  return kMidiOk;
}

int rtPrepareOutput(RtMidiBackend& rt) {
  for (auto& out : rt.output)
    if (!out || !out->isPortOpen()) return kMidiInvalidHandle;
  return kMidiOk;
}

void rtCloseOutput(RtMidiBackend& rt) {
  for (auto& out : rt.output) out.reset();
  rt.outputIndex = -1;
  rt.outputPortName.clear();
}

int rtSend(RtMidiBackend* rt, MidiLane lane, uint32_t packed, int length) {
  RtMidiOut* out = rt ? rt->output[lane].get() : nullptr;
  if (!out) return kMidiFailed;
  const unsigned char bytes[3] = {static_cast<unsigned char>(packed & 0xFF),
                                  static_cast<unsigned char>((packed >> 8) & 0xFF),
                                  static_cast<unsigned char>((packed >> 16) & 0xFF)};
  rt->outputError[lane].store(false, std::memory_order_relaxed);
  out->sendMessage(bytes, static_cast<size_t>(length));
  return rt->outputError[lane].load(std::memory_order_acquire) ? kMidiFailed : kMidiOk;
}

}  // namespace platform
