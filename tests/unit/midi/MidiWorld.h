// A console with simulated MIDI devices: a headless display, one organ with
// three keyboards and two stop blocks, the MidiIo on the simulated backend,
// and the input handler attached to the organ.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "organ/MidiReading.h"
#include "midi/MidiIo.h"
#include "midi/MidiLog.h"
#include "organ/Organ.h"
#include "organ/Engine.h"
#include "organ/OrganMidi.h"
#include "platform/Process.h"
#include "support/TestSupport.h"
#include "app/Console.h"

struct MidiWorld {
  HeadlessDisplay hd;
  std::unique_ptr<Organ> organ = std::make_unique<Organ>();
  std::unique_ptr<MidiIo> io = std::make_unique<MidiIo>();
  // The engine whose MIDI ring takes what the board asks, and the reader
  // the handler is given.
  std::unique_ptr<Engine> engine = std::make_unique<Engine>();
  MidiReader reader;

  MidiWorld() {
    gMidiIo = io.get();
    gOrgan = organ.get();
    platform::recordSpawnsOnly(true);
    io->midi.start(platform::MidiApi::Simulated);
    organ->keyboardCount = 3;
    releaseAllKeys(*organ);
    addStopBlocks({3, 4});
    reader.io = io.get();
    reader.engine = engine.get();
    attachMidiOrgan(reader, organ.get(), hd.display.get());
  }
  ~MidiWorld() {
    detachMidiOrgan(reader);
    io->midi.stop();
    gMidiIo = nullptr;
    gOrgan = nullptr;
  }

  void addStopBlocks(const std::vector<int>& counts) {
    organ->blockCount = static_cast<uint8_t>(counts.size());
    organ->stopBlocks.reset(new StopBlock[counts.size()]);
    for (size_t b = 0; b < counts.size(); ++b) organ->stopBlocks[b].createStops(counts[b]);
  }

  // The combination file, so that the tests can see whether it was saved.
  std::string keepCombinations(const std::string& scratch) { return keepCombinationsIn(makeScratchDir(scratch)); }
  std::string keepCombinationsIn(const std::string& dir) {
    std::string path = dir + "/orgue.ORG";
    std::snprintf(organ->combinationFilePath, sizeof organ->combinationFilePath, "%s", path.c_str());
    organ->combinationMemory.reset(new uint8_t[1]());
    return path;
  }

  void plug(const std::vector<std::string>& ins, const std::vector<std::string>& outs) {
    io->midi.sim.inputs = ins;
    io->midi.sim.outputs = outs;
  }
  // One main-loop pass's share: the device check.
  void pass() { openMidiDevices(*organ, *hd.display, reader); }
  void connect(const std::vector<std::string>& ins = {"Teensy MIDI"},
               const std::vector<std::string>& outs = {"ORGUE"}) {
    plug(ins, outs);
    pass();
  }

  // One message at the open input, handled on the simulated MIDI thread.
  void receive(uint8_t status, uint8_t data1, uint8_t data2 = 0) {
    flushMidiLog();  // as the script's midi command: the log's clock for the MIDI thread
    io->midi.simulateInput(status | data1 << 8 | data2 << 16);
  }
  // The main loop's share: the MIDI thread's requests into their actions,
  // then the monitor step (a fault's box, one monitor line).
  void service() {
    drainRequests(*engine, *organ);
    showMonitorLine(*organ, *hd.display, reader);
  }
  // The requests the MIDI thread posted since the last look, taken.
  std::vector<Request> posted() {
    std::vector<Request> out;
    Request q;
    while (engine->rings[kFromMidi].take(q)) out.push_back(q);
    return out;
  }

  std::vector<uint32_t> sent(platform::MidiLane lane = platform::kMainLane) const {
    return io->midi.sim.sentOn(lane);
  }
  uint64_t keys(int keyboard) const { return organ->heldKeys[kKeysConsole][keyboard].load(); }
};

inline uint32_t packed(uint8_t status, uint8_t data1, uint8_t data2 = 0) {
  return status | data1 << 8 | data2 << 16;
}
