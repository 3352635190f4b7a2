// The console's MIDI peer on a JACK server: one client (named "ORGUE" by
// default) with an output port the console reads as its input device and an
// input port the console writes to as its output device. It runs a list of
// steps given on the command line and records every message it receives.
//
//   midi_peer [--name NAME] [--record FILE] [--ready FILE] [--timeout SECONDS] STEP...
//     --ready FILE           created once the ports are registered and active
//     connected              wait until both ports are connected
//     send HEX HEX [HEX]     send one short message
//     expect HEX HEX [HEX]   wait until this message has been received
//     roundtrip HEX HEX [HEX]  send it every 500 ms until it comes back
//     sleep MS               let MS milliseconds pass
//     commands               from here on, read steps from standard input, a
//                            line at a time, writing "done" to standard
//                            output once a line's steps have run: the test
//                            script gives each step at the moment it chooses
//     latency N              send N program changes one at a time, each
//                            after the previous one came back; print the
//                            median and the 99th percentile in microseconds
//
// Exit code: 0 all steps done, 1 timeout, 2 bad arguments or no JACK server.
//
// One JACK client has to own both ports, which a per-port MIDI library
// client cannot do, so this speaks to JACK directly.
#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Message {
  uint8_t bytes[3] = {};
  int length = 0;
  jack_nframes_t frame = 0;  // where in the audio stream it left or arrived
  jack_time_t wall = 0;      // microseconds: the process cycle's real time
};

// Single-producer single-consumer ring between the process callback and the
// main thread.
template <int N>
struct Ring {
  Message slots[N];
  std::atomic<unsigned> head{0};
  std::atomic<unsigned> tail{0};
  bool push(const Message& m) {
    unsigned h = head.load(std::memory_order_relaxed);
    if (h - tail.load(std::memory_order_acquire) == N) return false;
    slots[h % N] = m;
    head.store(h + 1, std::memory_order_release);
    return true;
  }
  bool pop(Message& m) {
    unsigned t = tail.load(std::memory_order_relaxed);
    if (t == head.load(std::memory_order_acquire)) return false;
    m = slots[t % N];
    tail.store(t + 1, std::memory_order_release);
    return true;
  }
};

jack_client_t* gClient = nullptr;
jack_port_t* gIn = nullptr;
jack_port_t* gOut = nullptr;
Ring<1024> gToSend;
Ring<4096> gReceived;
Ring<1024> gSentTimes;  // when each message actually left

int process(jack_nframes_t frames, void*) {
  const jack_nframes_t cycleStart = jack_last_frame_time(gClient);
  const jack_time_t now = jack_get_time();
  void* inBuf = jack_port_get_buffer(gIn, frames);
  jack_nframes_t count = jack_midi_get_event_count(inBuf);
  for (jack_nframes_t i = 0; i < count; ++i) {
    jack_midi_event_t ev;
    if (jack_midi_event_get(&ev, inBuf, i) != 0) continue;
    Message m;
    m.length = static_cast<int>(std::min<size_t>(ev.size, 3));
    std::memcpy(m.bytes, ev.buffer, static_cast<size_t>(m.length));
    m.frame = cycleStart + ev.time;
    m.wall = now;
    gReceived.push(m);
  }
  void* outBuf = jack_port_get_buffer(gOut, frames);
  jack_midi_clear_buffer(outBuf);
  Message m;
  while (gToSend.pop(m)) {
    if (jack_midi_event_write(outBuf, 0, m.bytes, static_cast<size_t>(m.length)) != 0) break;
    m.frame = cycleStart;
    m.wall = now;
    gSentTimes.push(m);
  }
  return 0;
}

bool parseHex(const std::string& s, uint8_t& out) {
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 16);
  if (end == s.c_str() || *end != '\0' || v < 0 || v > 0xFF) return false;
  out = static_cast<uint8_t>(v);
  return true;
}

bool sameBytes(const Message& a, const Message& b) {
  return a.length == b.length && std::memcmp(a.bytes, b.bytes, static_cast<size_t>(a.length)) == 0;
}

struct Peer {
  FILE* record = nullptr;
  std::vector<Message> received;
  std::chrono::steady_clock::time_point deadline;

  bool timedOut() const { return std::chrono::steady_clock::now() > deadline; }

  void drain() {
    Message m;
    while (gReceived.pop(m)) {
      received.push_back(m);
      if (record) {
        for (int i = 0; i < m.length; ++i) std::fprintf(record, i ? " %02X" : "%02X", m.bytes[i]);
        std::fputc('\n', record);
        std::fflush(record);
      }
    }
  }

  void tick() {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    drain();
  }
};

int readMessage(const std::vector<std::string>& args, size_t& i, Message& m) {
  m = Message{};
  while (i < args.size() && m.length < 3) {
    uint8_t b;
    if (!parseHex(args[i], b)) break;
    m.bytes[m.length++] = b;
    ++i;
  }
  return m.length >= 1 ? 0 : 2;
}

double percentile(std::vector<double> v, int p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, v.size() * static_cast<size_t>(p) / 100)];
}

// Each program change goes out once the previous one has come back. Two
// figures per message: the distance in the audio stream (what a sampler
// playing from it hears), and the real time between the two process cycles
// (which adds the scheduling of the cycles themselves).
int runLatency(Peer& peer, int n) {
  std::vector<double> stream, wall;
  int lost = 0;
  Message ignored;
  while (gSentTimes.pop(ignored)) {
  }
  const double rate = jack_get_sample_rate(gClient);
  for (int k = 0; k < n; ++k) {
    Message m;
    m.bytes[0] = 0xC0;
    m.bytes[1] = static_cast<uint8_t>(k & 0x7F);
    m.length = 2;
    size_t seen = peer.received.size();
    gToSend.push(m);
    Message sent;
    while (!gSentTimes.pop(sent)) {
      if (peer.timedOut()) return 1;
      peer.tick();
    }
    // A message that does not come back within a second is counted as lost
    // (a JACK client that misses its cycle on a loaded machine without
    // real-time scheduling drops that cycle's events).
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (bool back = false; !back;) {
      if (peer.timedOut()) return 1;
      if (std::chrono::steady_clock::now() > giveUp) {
        ++lost;
        break;
      }
      peer.tick();
      for (size_t r = seen; r < peer.received.size() && !back; ++r) {
        const Message& got = peer.received[r];
        if (!sameBytes(got, m)) continue;
        back = true;
        stream.push_back(1e6 * static_cast<int32_t>(got.frame - sent.frame) / rate);
        wall.push_back(static_cast<double>(static_cast<int64_t>(got.wall - sent.wall)));
      }
    }
  }
  if (stream.empty()) return 1;
  std::printf("latency messages %zu lost %d period_us %.0f stream_median_us %.0f stream_p99_us %.0f "
              "wall_median_us %.0f wall_p99_us %.0f\n",
              stream.size(), lost, 1e6 * jack_get_buffer_size(gClient) / rate, percentile(stream, 50),
              percentile(stream, 99), percentile(wall, 50), percentile(wall, 99));
  return 0;
}

// Waits until m has been received (expect: at any time so far; roundtrip:
// after this call, sending it first and again every half second, since under
// load the console may still be connecting its output clients when the first
// copy passes through, and that copy is then lost on the way back).
// 0 received, 1 timed out.
int awaitMessage(Peer& peer, const Message& m, bool resend) {
  size_t from = resend ? peer.received.size() : 0;
  auto resendAt = std::chrono::steady_clock::now();
  for (;;) {
    if (resend && std::chrono::steady_clock::now() >= resendAt) {
      gToSend.push(m);
      resendAt += std::chrono::milliseconds(500);
    }
    for (; from < peer.received.size(); ++from)
      if (sameBytes(peer.received[from], m)) return 0;
    if (peer.timedOut()) return 1;
    peer.tick();
  }
}

// Runs the steps in order: 0 all done, 1 timed out, 2 bad arguments.
int runSteps(Peer& peer, const std::vector<std::string>& steps) {
  int result = 0;
  for (size_t i = 0; i < steps.size() && result == 0;) {
    const std::string step = steps[i++];
    if (step == "connected") {
      while (!(jack_port_connected(gIn) > 0 && jack_port_connected(gOut) > 0)) {
        if (peer.timedOut()) {
          result = 1;
          break;
        }
        peer.tick();
      }
    } else if (step == "send") {
      Message m;
      if ((result = readMessage(steps, i, m)) == 0) gToSend.push(m);
    } else if (step == "expect" || step == "roundtrip") {
      Message m;
      if ((result = readMessage(steps, i, m)) != 0) break;
      result = awaitMessage(peer, m, step == "roundtrip");
    } else if (step == "sleep" && i < steps.size()) {
      auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::atoi(steps[i++].c_str()));
      while (std::chrono::steady_clock::now() < until) peer.tick();
    } else if (step == "latency" && i < steps.size()) {
      result = runLatency(peer, std::atoi(steps[i++].c_str()));
    } else if (step == "commands") {
      // Standard input is read while nothing else runs: what arrives
      // meanwhile waits in the ring until the next line's steps.
      std::string line;
      while (result == 0 && std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::vector<std::string> lineSteps;
        for (std::string w; words >> w;) lineSteps.push_back(w);
        result = runSteps(peer, lineSteps);
        std::printf("%s\n", result == 0 ? "done" : "failed");
        std::fflush(stdout);
      }
    } else {
      std::fprintf(stderr, "midi_peer: unknown step %s\n", step.c_str());
      result = 2;
    }
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  std::string name = "ORGUE";
  std::string recordPath;
  std::string readyPath;
  int timeoutSeconds = 20;
  std::vector<std::string> steps;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--name" && i + 1 < argc) {
      name = argv[++i];
    } else if (a == "--record" && i + 1 < argc) {
      recordPath = argv[++i];
    } else if (a == "--ready" && i + 1 < argc) {
      readyPath = argv[++i];
    } else if (a == "--timeout" && i + 1 < argc) {
      timeoutSeconds = std::atoi(argv[++i]);
    } else {
      steps.push_back(a);
    }
  }

  jack_status_t status;
  gClient = jack_client_open(name.c_str(), static_cast<jack_options_t>(JackNoStartServer | JackUseExactName),
                             &status);
  if (!gClient) {
    std::fprintf(stderr, "midi_peer: no JACK server (status 0x%x)\n", static_cast<unsigned>(status));
    return 2;
  }
  gIn = jack_port_register(gClient, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  gOut = jack_port_register(gClient, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  jack_set_process_callback(gClient, process, nullptr);
  if (!gIn || !gOut || jack_activate(gClient) != 0) {
    std::fprintf(stderr, "midi_peer: cannot create the ports\n");
    return 2;
  }
  // The ports are visible to other clients from here on: whoever starts the
  // console after us waits for this file rather than racing our start-up.
  if (!readyPath.empty()) {
    if (FILE* f = std::fopen(readyPath.c_str(), "w")) std::fclose(f);
  }

  Peer peer;
  peer.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  if (!recordPath.empty()) peer.record = std::fopen(recordPath.c_str(), "w");

  const int result = runSteps(peer, steps);
  if (result == 1) std::fprintf(stderr, "midi_peer: timed out\n");
  peer.drain();
  jack_client_close(gClient);
  if (peer.record) std::fclose(peer.record);
  return result;
}
