// What the remote's server threads and the main loop share, and nothing
// more: requests go one way through a ring of fixed-size values, the state
// comes back as a finished JSON text the main loop publishes. The server's
// threads never touch the Organ.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "organ/Requests.h"
#include "remote/RemoteAccess.h"

enum class RemoteCommand : uint8_t {
  SetStop,         // a = stop number, b = drawn
  GeneralCancel,
  StepCombination, // a = +1 or -1
  Recall,          // a = combination number
  ReplayPlay,      // text = recording name
  ReplayPause,
  ReplayResume,
  ReplayStop,
  ReplayTempo,     // a = percent
  TunerHold,       // a = rank, b = MIDI note
  TunerRelease,
  TunerStep,       // a = semitones (+-1 a note, +-12 an octave)
  TunerAuto,       // a = seconds between steps, 0 stops
  TunerHeartbeat,
};

constexpr size_t kRemoteTextSize = 128;

struct RemoteRequest {
  RemoteCommand command = RemoteCommand::GeneralCancel;
  int32_t a = 0;
  int32_t b = 0;
  char text[kRemoteTextSize] = {};
};

// The state as the phone sees it, made by the main loop when it changes.
struct RemoteSnapshot {
  uint64_t version = 0;
  std::string json;
  // What requests may name, checked on the server's side before queueing.
  std::vector<int32_t> stopNumbers;
  int32_t rankCount = 0;
  std::vector<std::string> recordings;  // UTF-8 names, as listed
};


// The latest snapshot, handed from the main loop to the server threads: the
// pointer is copied under a lock of its own, held for a reference count's
// change only, and the snapshot it replaces is freed outside it. (The
// library's atomic shared pointer guards its pointer with a spin bit the
// thread checker does not see.)
class SnapshotSlot {
 public:
  std::shared_ptr<const RemoteSnapshot> load() const {
    std::lock_guard<std::mutex> g(lock_);
    return current_;
  }
  void store(std::shared_ptr<const RemoteSnapshot> snapshot) {
    {
      std::lock_guard<std::mutex> g(lock_);
      current_.swap(snapshot);
    }
    // snapshot now holds the one replaced, released here, outside the lock.
  }

 private:
  mutable std::mutex lock_;
  std::shared_ptr<const RemoteSnapshot> current_;
};

struct RemoteHub {
  RemoteAccess access;
  // The engine's ring for the phones, set before the server starts. Many
  // server threads write it: they take turns on their own lock, so the ring
  // still has one writer at a time; the engine takes without any.
  RequestRing* requests = nullptr;
  std::mutex writers;
  SnapshotSlot snapshot;
  std::atomic<bool> stopping{false};
  std::atomic<bool> replayAvailable{false};
  std::atomic<int> openStreams{0};

  // Server threads: the request as the engine's, into its ring. False when
  // the ring is full or missing (the request is dropped).
  bool post(const RemoteRequest& request);
};
