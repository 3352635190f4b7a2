// The MIDI input handler, per message, on an organ of 8 blocks of 40 stops:
// a note, a stop message at position 127 (the longest walk over the blocks
// a data byte can ask for), a console command, a program change passed on to the simulated
// output, and a note with the input monitor open. The handler runs on the
// driver's thread and must never allocate: a counting operator new checks it
// and reports allocs_per_message.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "organ/MidiReading.h"
#include "midi/MidiIo.h"
#include "organ/Organ.h"
#include "support/TestSupport.h"

#include "AllocationCounter.h"
#include "app/Console.h"

namespace {

constexpr int kBlocks = 8;
constexpr int kStopsPerBlock = 40;

struct Console {
  HeadlessDisplay hd;
  std::unique_ptr<Organ> organ = std::make_unique<Organ>();
  std::unique_ptr<MidiIo> io = std::make_unique<MidiIo>();
  std::unique_ptr<Engine> engine = std::make_unique<Engine>();
  MidiReader reader;

  Console() {
    gMidiIo = io.get();
    gOrgan = organ.get();
    organ->keyboardCount = 4;
    organ->blockCount = kBlocks;
    organ->stopBlocks.reset(new StopBlock[kBlocks]);
    for (int b = 0; b < kBlocks; ++b) organ->stopBlocks[b].createStops(kStopsPerBlock);
    io->midi.start(platform::MidiApi::Simulated);
    io->midi.sim.inputs = {"Teensy MIDI"};
    io->midi.sim.outputs = {"ORGUE"};
    reader.io = io.get();
    reader.engine = engine.get();
    io->openInput(*hd.display, organ->midiInputName, onMidiInput, &reader);
    io->openOutput(*hd.display, organ->midiOutputName);
    attachMidiOrgan(reader, organ.get(), hd.display.get());
  }
  ~Console() {
    detachMidiOrgan(reader);
    io->midi.stop();
    gMidiIo = nullptr;
    gOrgan = nullptr;
  }
};

uint32_t packed(uint8_t s, uint8_t d1, uint8_t d2 = 0) { return s | d1 << 8 | d2 << 16; }

// Runs the messages in turn, as the driver would call the handler.
void run(benchmark::State& state, std::initializer_list<uint32_t> messages, bool monitor = false) {
  Console c;
  c.organ->inputMonitorActive = monitor ? 1 : 0;
  long allocations = 0, count = 0;
  for (auto _ : state) {
    const long before = gAllocations.load(std::memory_order_relaxed);
    for (uint32_t m : messages) onMidiInput(m, &c.reader);
    allocations += gAllocations.load(std::memory_order_relaxed) - before;
    count += static_cast<long>(messages.size());
    // The main loop's side: requests taken, monitor lines taken.
    c.engine->rings[kFromMidi].clear();
    if (monitor) c.io->monitorRing.clear();
    c.io->midi.sim.clearSent();
  }
  state.SetItemsProcessed(count);
  state.counters["allocs_per_message"] =
      static_cast<double>(allocations) / static_cast<double>(count ? count : 1);
}

void BM_NoteOnOff(benchmark::State& s) { run(s, {packed(0x91, 60, 100), packed(0x81, 60, 0)}); }
// Position 127, the highest a data byte reaches: the fourth block's stop.
void BM_StopAtPosition127(benchmark::State& s) { run(s, {packed(0xB9, 127, 0x10)}); }
void BM_ConsoleCommand(benchmark::State& s) { run(s, {packed(0xBD, 0, 2)}); }
void BM_ProgramChangePassedOn(benchmark::State& s) { run(s, {packed(0xC2, 5)}); }
void BM_NoteWithMonitor(benchmark::State& s) { run(s, {packed(0x91, 60, 100), packed(0x81, 60, 0)}, true); }

}  // namespace

BENCHMARK(BM_NoteOnOff);
BENCHMARK(BM_StopAtPosition127);
BENCHMARK(BM_ConsoleCommand);
BENCHMARK(BM_ProgramChangePassedOn);
BENCHMARK(BM_NoteWithMonitor);
BENCHMARK_MAIN();
