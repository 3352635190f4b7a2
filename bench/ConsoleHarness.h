// The demo console as the latency benches run it: the real main loop, the
// console's hooks and screen redraw as main wires them, the simulated MIDI
// devices and parallel port, and either an in-memory display on the real
// clock or a real SDL window (which needs a display: run under xvfb-run).
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Console.h"
#include "app/OrganLoading.h"
#include "gfx/Display.h"
#include "midi/MidiIo.h"
#include "midifile/MidiRecorder.h"
#include "organ/MidiReading.h"
#include "organ/Organ.h"
#include "organ/OrganMidi.h"
#include "organ/RelayBus.h"
#include "platform/Files.h"
#include "platform/Midi.h"
#include "platform/Port.h"
#include "platform/RealTime.h"
#include "platform/Windows.h"
#include "support/TestSupport.h"

inline uint64_t steadyNs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// p50, p99 and max of v (in microseconds) as the benchmark's counters.
inline void reportPercentiles(benchmark::State& state, std::vector<double>& v, const std::string& prefix) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return;
  state.counters[prefix + "p50_us"] = v[v.size() / 2];
  state.counters[prefix + "p99_us"] = v[v.size() * 99 / 100];
  state.counters[prefix + "max_us"] = v.back();
}

struct BenchConsole {
  enum class Screen { InMemory, RealWindow };

  // The console's relay bus, as main makes it and connects it to the loop.
  RelayBus bus;
  std::unique_ptr<HeadlessDisplay> headless;
  std::unique_ptr<platform::WindowSystem> windows;
  std::unique_ptr<Display> display;
  std::unique_ptr<Organ> organ = std::make_unique<Organ>();
  std::unique_ptr<MidiIo> io = std::make_unique<MidiIo>();
  std::unique_ptr<ConsoleEngine> engineRecord = std::make_unique<ConsoleEngine>();
  ConsoleEngine& console = *engineRecord;
  bool realTime = false;  // SCHED_FIFO granted
  bool ready = false;     // false: no display for a real window

  // The demo organ in a scratch folder named after the bench, with a stored
  // combination file as on a console in use (without one the load's warning
  // box waits for a click in a real window).
  // organText: another organ file in the demo's place (with the demo's
  // pictures, and no combination file yet).
  BenchConsole(const char* name, Screen screen, const std::string& organText = "") {
    const std::string dir = makeScratchDir(name);
    std::filesystem::copy(std::string(ORGUE_SOURCE_DIR) + "/demo", dir, std::filesystem::copy_options::recursive);
    if (organText.empty())
      std::filesystem::copy(std::string(ORGUE_SOURCE_DIR) + "/tests/fuzz/corpus/combination_file/demo_full.ORG",
                            dir + "/Options.ORG");
    else
      writeText(dir + "/Options.wri", organText);
    if (!platform::enterFolder(dir)) std::abort();
    gConsole = &console;
    if (screen == Screen::RealWindow) {
      installConsoleHooks();
      windows = std::make_unique<platform::WindowSystem>();
      if (!windows->startSdl(nullptr)) return;
      display = std::make_unique<Display>(windows.get());
      display->screens = 2;
      display->pixelWidth = 2560;
      display->pixelHeight = 740;
      gDisplay = display.get();
      display->openMainWindow();
    } else {
      headless = std::make_unique<HeadlessDisplay>(2, 2560, 740);
      installConsoleHooks();
      headless->ws.scripted.realTime = true;
      headless->ws.scripted.feed = [] { return true; };  // no script: the console runs on
    }
    gScreenRedraw = redrawConsoleScreens;
    connectRelayBus(bus);
    // As the console does on the real clock: real-time scheduling for the
    // loop and the MIDI thread when the system grants it, before the input
    // opens.
    realTime = platform::startRealTime().empty();
    gMidiIo = io.get();
    console.midi.io = io.get();
    io->midi.start(platform::MidiApi::Simulated);
    gOrgan = organ.get();
    loadOrgan(*organ, "Options.wri");
    io->midi.sim.inputs = {organ->midiInputName};
    io->midi.sim.outputs = {organ->midiOutputName};
    platform::openPort(bus.port, platform::PortBackend::Simulated, organ->portBase, nullptr);
    bus.port.recordLimit = 1 << 22;
    forgetRelayBusTiming(bus);  // as a load does: the port may be another one
    openMidiDevices(*organ, *gDisplay, console.midi);
    attachMidiOrgan(console.midi, organ.get(), gDisplay);
    console.engine.bus = &bus;
    console.engine.organ = organ.get();
    ready = true;
  }
  ~BenchConsole() {
    console.engine.organ = nullptr;
    detachMidiOrgan(console.midi);
    io->midi.stop();
    platform::closePort(bus.port);
    gScreenRedraw = nullptr;
    gMidiIo = nullptr;
    gOrgan = nullptr;
    gDisplay = nullptr;
    gConsole = nullptr;
  }

  platform::WindowSystem& ws() { return headless ? headless->ws : *windows; }
  const Display& shown() const { return headless ? *headless->display : *display; }
  const char* schedulingLabel() const { return realTime ? ", SCHED_FIFO" : ", normal scheduling"; }

  void drawEveryStop() {
    for (int b = 0; b < organ->blockCount; ++b)
      for (int i = 0; i < organ->stopBlocks[b].stopCount; ++i) organ->stopBlocks[b].stops[i].stateByte = 1;
  }
  void passes(int n) {
    for (int i = 0; i < n; ++i) mainLoopPass(*organ, bus);
  }
};

// The relay cards as the port's record shows them: what each card byte
// (address byte and control base) last latched. Key-contact reads are
// skipped. The record is scanned from where the last call left off.
struct CardLatches {
  static constexpr int kWritesPerByte = 14;
  static constexpr int kAccessesPerRead = 7;
  platform::Port& port;
  std::array<int, 512> held;  // -1: not seen yet
  size_t scanned = 0;

  explicit CardLatches(platform::Port& p) : port(p) { held.fill(-1); }
  // The end of the first byte cycle in what was recorded since the last
  // call that changed what its card byte held and ended at fromNs or later
  // (steady clock, ns); 0 when there is none.
  uint64_t firstChange(uint64_t fromNs) {
    const auto& w = port.recorded;
    uint64_t found = 0;
    while (scanned < w.size()) {
      if (w[scanned].reg == platform::PortRegister::Data) {  // a key-contact read starts on the data lines
        scanned += kAccessesPerRead;
        continue;
      }
      if (scanned + kWritesPerByte > w.size()) break;
      const int key = w[scanned + 2].value | (w[scanned].value & 8) << 5;
      const uint8_t data = w[scanned + 8].value;
      const uint64_t end = w[scanned + kWritesPerByte - 1].steadyNs;
      if (found == 0 && held[key] >= 0 && held[key] != data && end >= fromNs) found = end;
      held[key] = data;
      scanned += kWritesPerByte;
    }
    return found;
  }
  // Between passes (which write whole bytes): the record read and emptied.
  void forgetRecord() {
    firstChange(~uint64_t{0});
    port.recorded.clear();
    scanned = 0;
  }
  // Every card written once (as if never written) and read here.
  void prime(BenchConsole& c) {
    for (int r = 0; r < c.organ->rankCount; ++r) c.organ->m_som[r].sentAtUs = kNeverSent;
    forgetRecord();
    mainLoopPass(*c.organ, c.bus);
    firstChange(~uint64_t{0});
    forgetRecord();
  }
};
