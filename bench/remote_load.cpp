// The remote under load, on the demo console with the real main loop: a
// phone follows the event stream, polls the state and sends a hundred
// requests a second (stops drawn and cancelled) over the loopback address.
//   BM_PassWithRemote/0|1   one main-loop pass, without and with the phone
//                           (the loop never sleeps here: only its work counts)
//   BM_NoteToRelayWithRemote  a note-on at the MIDI input to the pipe's byte
//                           on the port, the loop sleeping as a console does,
//                           while the phone works
//   BM_ConsoleStopToEvent   a stop touched at the console to the event that
//                           carries it reaching the phone
#include <httplib.h>

#include <atomic>
#include <random>
#include <thread>

#include "ConsoleHarness.h"
#include "organ/Actions.h"
#include "remote/Remote.h"
#include "remote/RemoteAccess.h"

namespace {

constexpr uint8_t kNoteOnChannel0 = 0x90;
constexpr uint8_t kNoteOffChannel0 = 0x80;
constexpr uint8_t kNote = 40;
constexpr int kCommandsPerSecond = 100;
constexpr int kPollsPerSecond = 2;

// A phone on the loopback address: paired, following the events, polling
// the state and sending requests at a steady rate on threads of its own.
struct Phone {
  std::string token;
  int port = 0;
  std::atomic<bool> running{true};
  std::atomic<uint64_t> events{0};
  std::atomic<uint64_t> lastEventNs{0};
  std::atomic<uint64_t> commands{0};
  std::unique_ptr<httplib::Client> stream;
  std::vector<std::thread> threads;

  explicit Phone(bool commanding) {
    port = remotePort();
    httplib::Client c("127.0.0.1", port);
    const auto r = c.Post("/api/pair", "{\"code\":\"" + remoteAccess().code() + "\",\"name\":\"banc\"}",
                          "application/json");
    if (!r || r->status != 200) std::abort();
    token = r->body.substr(10, 64);
    const httplib::Headers auth = {{"Authorization", "Bearer " + token}};
    stream = std::make_unique<httplib::Client>("127.0.0.1", port);
    stream->set_read_timeout(3600, 0);
    threads.emplace_back([this, auth] {
      stream->Get("/api/events", auth, [this](const char* data, size_t n) {
        if (std::string_view(data, n).find("data: ") != std::string_view::npos) {
          lastEventNs.store(steadyNs(), std::memory_order_release);
          events.fetch_add(1, std::memory_order_acq_rel);
        }
        return running.load();
      });
    });
    threads.emplace_back([this, auth] {
      httplib::Client poll("127.0.0.1", port);
      while (running) {
        poll.Get("/api/state", auth);
        std::this_thread::sleep_for(std::chrono::milliseconds(1000 / kPollsPerSecond));
      }
    });
    if (!commanding) return;
    threads.emplace_back([this, auth] {
      httplib::Client post("127.0.0.1", port);
      bool drawn = true;
      auto next = std::chrono::steady_clock::now();
      while (running) {
        // Montre 8 of the GRAND ORGUE drawn and cancelled in turn.
        post.Post("/api/stop", auth, drawn ? "{\"number\":1,\"drawn\":true}" : "{\"number\":1,\"drawn\":false}",
                  "application/json");
        drawn = !drawn;
        commands.fetch_add(1);
        next += std::chrono::microseconds(1000000 / kCommandsPerSecond);
        std::this_thread::sleep_until(next);
      }
    });
  }
  ~Phone() {
    running = false;
    stream->stop();
    for (auto& t : threads) t.join();
  }
};

void startServer() {
  RemoteSettings s;
  s.address = "127.0.0.1";
  s.port = 0;
  s.pageDir = std::string(ORGUE_SOURCE_DIR) + "/web/remote";
  if (!startRemote(s, nullptr)) std::abort();
}

void BM_PassWithRemote(benchmark::State& state) {
  const bool loaded = state.range(0) != 0;
  BenchConsole c(loaded ? "remote_pass_loaded" : "remote_pass", BenchConsole::Screen::InMemory);
  startServer();
  c.ws().scripted.waitUntil = 0;  // no sleep between passes
  c.passes(5);
  std::unique_ptr<Phone> phone;
  if (loaded) phone = std::make_unique<Phone>(true);
  std::vector<double> times;
  for (auto _ : state) {
    c.bus.port.recorded.clear();
    const uint64_t t0 = steadyNs();
    mainLoopPass(*c.organ, c.bus);
    const uint64_t t1 = steadyNs();
    times.push_back((t1 - t0) / 1e3);
    state.SetIterationTime((t1 - t0) / 1e9);
    // A pass every half millisecond, as when key contacts are polled.
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  if (phone) state.counters["commands"] = static_cast<double>(phone->commands.load());
  phone.reset();
  stopRemote();
  reportPercentiles(state, times, "");
  state.SetLabel(loaded ? "phone: events, 2 polls/s, 100 commands/s" : "remote on, no phone");
}
BENCHMARK(BM_PassWithRemote)->Arg(0)->Arg(1)->UseManualTime()->Iterations(6000)->Unit(benchmark::kMicrosecond);

void BM_NoteToRelayWithRemote(benchmark::State& state) {
  BenchConsole c("remote_note_to_relay", BenchConsole::Screen::InMemory);
  startServer();
  c.ws().scripted.waitUntil = c.ws().nowMs() + 24ull * 3600 * 1000;
  c.drawEveryStop();
  c.passes(5);
  Phone phone(true);
  std::mt19937 random(1);
  CardLatches cards(c.bus.port);
  cards.prime(c);
  std::vector<double> latencies;
  for (auto _ : state) {
    std::atomic<uint64_t> arrived{0};
    const int lateUs = static_cast<int>(random() % 17000);
    std::thread player([&] {
      std::this_thread::sleep_for(std::chrono::microseconds(lateUs));
      arrived = steadyNs();
      c.io->midi.simulateInput(kNoteOnChannel0 | kNote << 8 | 100 << 16);
    });
    // The first card byte that changes after the note arrived: the phone's
    // stop changes no byte while no key is down.
    uint64_t out = 0;
    int passes = 0;
    while (out == 0) {
      cards.forgetRecord();
      mainLoopPass(*c.organ, c.bus);
      const uint64_t from = arrived.load();
      if (from != 0) out = cards.firstChange(from);
      if (++passes > 1000000) break;
    }
    player.join();
    const double seconds = out > arrived ? (out - arrived) / 1e9 : 0;
    state.SetIterationTime(seconds);
    latencies.push_back(seconds * 1e6);
    c.io->midi.simulateInput(kNoteOffChannel0 | kNote << 8);
    for (int i = 0; i < 3; ++i) mainLoopPass(*c.organ, c.bus);
  }
  state.counters["commands"] = static_cast<double>(phone.commands.load());
  reportPercentiles(state, latencies, "");
  state.SetLabel(std::string("phone: 100 commands/s") + c.schedulingLabel());
  stopRemote();
}
BENCHMARK(BM_NoteToRelayWithRemote)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

void BM_ConsoleStopToEvent(benchmark::State& state) {
  BenchConsole c("remote_stop_to_event", BenchConsole::Screen::InMemory);
  startServer();
  c.ws().scripted.waitUntil = c.ws().nowMs() + 24ull * 3600 * 1000;
  c.passes(5);
  Phone phone(false);
  std::vector<double> latencies;
  int block = 0;
  for (auto _ : state) {
    // Let the phone's poll and the last event settle.
    for (int i = 0; i < 3; ++i) mainLoopPass(*c.organ, c.bus);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const uint64_t seen = phone.events.load();
    // The touch handler's action, in a pass, as a finger on the stop makes it.
    const uint64_t touched = steadyNs();
    actionToggleStop(*c.organ, block, 1);
    while (phone.events.load() == seen) mainLoopPass(*c.organ, c.bus);
    const uint64_t got = phone.lastEventNs.load(std::memory_order_acquire);
    const double seconds = got > touched ? (got - touched) / 1e9 : 0;
    state.SetIterationTime(seconds);
    latencies.push_back(seconds * 1e6);
  }
  reportPercentiles(state, latencies, "");
  stopRemote();
}
BENCHMARK(BM_ConsoleStopToEvent)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
