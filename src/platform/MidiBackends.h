// The two MIDI backends behind MidiService, one file each: MidiSim.cpp (the
// in-memory world of tests and headless runs) and MidiRtMidi.cpp (RtMidi on
// the ALSA sequencer or a JACK server). Midi.cpp switches on the chosen
// MidiApi and calls the matching set. Only the platform layer includes this.
#pragma once
#include <cstdint>
#include <string>

#include "platform/Midi.h"

namespace platform {

// ---- simulated backend (MidiSim.cpp) ----
void simStart(SimulatedMidi& sim);
void simStop(SimulatedMidi& sim);
int simInputCount(const SimulatedMidi& sim);
int simOutputCount(const SimulatedMidi& sim);
std::string simInputName(const SimulatedMidi& sim, int index);
std::string simOutputName(const SimulatedMidi& sim, int index);
int simOpenInput(SimulatedMidi& sim, int index, MidiInputHandler handler, void* context);
void simCloseInput(SimulatedMidi& sim);
bool simOutputHeld(const SimulatedMidi& sim, int index);
int simOpenOutput(SimulatedMidi& sim, int index);
int simPrepareOutput(SimulatedMidi& sim);
void simCloseOutput(SimulatedMidi& sim);
// Runs on the lane's thread: atomics and the lane's own log only.
int simSend(SimulatedMidi& sim, MidiLane lane, uint32_t packed, int length);
void simDeliver(SimulatedMidi& sim, uint32_t packed);

// ---- RtMidi backend (MidiRtMidi.cpp) ----
// Never null: a driver that cannot be reached leaves a backend with no
// devices.
RtMidiBackend* rtStart(MidiApi api);
void rtStop(RtMidiBackend* rt);
int rtInputCount(RtMidiBackend& rt);
int rtOutputCount(RtMidiBackend& rt);
std::string rtInputName(const RtMidiBackend& rt, int index);
std::string rtOutputName(const RtMidiBackend& rt, int index);
int rtOpenInput(RtMidiBackend& rt, int index, MidiInputHandler handler, void* context);
void rtCloseInput(RtMidiBackend& rt);
bool rtOutputHeld(const RtMidiBackend& rt, int index);
int rtOpenOutput(RtMidiBackend& rt, int index);
int rtPrepareOutput(RtMidiBackend& rt);
void rtCloseOutput(RtMidiBackend& rt);
// Runs on the lane's thread: no lock, no allocation. rt may be null (the
// service was stopped): the send fails.
int rtSend(RtMidiBackend* rt, MidiLane lane, uint32_t packed, int length);

}  // namespace platform
