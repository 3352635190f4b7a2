// MIDI devices at the platform boundary: how many input and output devices
// there are, what they are called, opening one of each, receiving short
// messages through a handler and sending them.
//
// Two backends behind one record, chosen once at start-up:
//  - RtMidi, on the ALSA sequencer (the default) or on a JACK server;
//  - a simulated backend for tests and headless runs: named devices that a
//    script plugs and unplugs, input delivered on a thread of its own (as a
//    driver would), output recorded.
//
// Device names reach the caller as Windows-1252 bytes (the console compares
// them byte for byte with the names of its files). A device's index is its
// position in the driver's port list, leaving out the console's own ports.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

enum class MidiApi : uint8_t { Alsa, Jack, Simulated };

// Who sends. Each sending thread has an output connection of its own, so the
// main loop and the input handler (which passes program changes on) never
// share a driver queue and neither ever waits for the other.
enum MidiLane : int { kMainLane = 0, kInputLane = 1 };
constexpr int kMidiLanes = 2;

// Results of the device operations; 0 is success.
constexpr int kMidiOk = 0;
constexpr int kMidiFailed = 1;
constexpr int kMidiAllocated = 4;      // the device is already open here
constexpr int kMidiInvalidHandle = 5;  // an opened output without a connection

// Called on the driver's thread once per received short message, packed:
// status in bits 0-7, data 1 in bits 8-15, data 2 in bits 16-23, with the
// context pointer given when the input was opened.
using MidiInputHandler = void (*)(uint32_t packed, void* context);

// The bytes of one received message in the packed 32-bit form (missing data
// bytes are 0, bytes beyond the third are dropped).
uint32_t packShortMessage(const unsigned char* bytes, size_t count);
// Bytes of a short message with this status byte: 1, 2 or 3; 0 when the byte
// is no status or starts a system-exclusive message.
int shortMessageLength(uint8_t status);

// The in-memory MIDI world of tests and headless runs.
struct SimulatedMidi {
  static constexpr int kSentCapacity = 4096;

  // Device names as an operating system reports them (UTF-8), by index.
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
  int openInputIndex = -1;
  // Read by the sending threads; the device lists are the main thread's.
  std::atomic<int> openOutputIndex{-1};
  std::string openOutputName;
  // Results the next opens report (tests of the failure paths); each goes
  // back to kMidiOk once used.
  int nextInputOpenResult = kMidiOk;
  int nextOutputOpenResult = kMidiOk;
  int nextPrepareResult = kMidiOk;
  // The next send reports an error (set by the script's midi-out-fail).
  std::atomic<bool> failNextSend{false};

  // Messages sent, per lane. Each lane is appended by its own thread only;
  // count is published after the message is written.
  struct SentLog {
    uint32_t messages[kSentCapacity] = {};
    std::atomic<int> count{0};
  };
  SentLog sent[kMidiLanes];

  // The input thread and its hand-over of one message at a time.
  std::atomic<MidiInputHandler> handler{nullptr};
  std::atomic<void*> handlerContext{nullptr};
  std::thread thread;
  std::mutex mutex;
  std::condition_variable wake;
  uint32_t pending = 0;
  bool hasPending = false;
  bool delivered = false;
  bool stopping = false;

  // Messages sent on one lane so far, in order (main thread, after the
  // sending thread has been synchronised with).
  std::vector<uint32_t> sentOn(MidiLane lane) const;
  void clearSent();
};

struct RtMidiBackend;  // defined where RtMidi is included

struct MidiService {
  MidiApi api = MidiApi::Simulated;
  bool started = false;
  SimulatedMidi sim;
  RtMidiBackend* rt = nullptr;

  MidiService() = default;
  ~MidiService();
  MidiService(const MidiService&) = delete;
  MidiService& operator=(const MidiService&) = delete;

  // Starts the backend. A real backend that cannot reach its MIDI service
  // (no ALSA sequencer, no JACK server) simply has no devices.
  void start(MidiApi chosen);
  // Closes every device and stops the input thread.
  void stop();

  // Main thread only. Counts are asked on every main-loop pass and cost one
  // driver query each.
  int inputCount();
  int outputCount();
  std::string inputName(int index);   // Windows-1252
  std::string outputName(int index);

  // Opens input index with the handler and its context, closing the input
  // open before.
  int openInput(int index, MidiInputHandler handler, void* context);
  void closeInput();
  // True when output index is the very device whose connection is open.
  bool outputHeld(int index);
  // Opens output index on every lane, closing another device open before;
  // kMidiAllocated when that device is open here already (it stays open).
  int openOutput(int index);
  // Checks the opened output before it is used: kMidiOk or kMidiInvalidHandle.
  int prepareOutput();
  // The caller makes sure no thread is sending any more.
  void closeOutput();

  // One short message on the lane's own connection; kMidiOk or kMidiFailed.
  // Safe on the lane's thread while the output is open: no lock, no
  // allocation.
  int send(MidiLane lane, uint32_t packed);

  // Simulated backend: one message arrives at the open input and is handed
  // to the handler on the input thread; returns once the handler has
  // returned. Nothing happens when no input is open.
  void simulateInput(uint32_t packed);
};

}  // namespace platform
