// The tuner's hold: one pipe of one rank sounding on its relay card
// whatever the stops, while the tuner in the organ chamber works on it.
// Main loop only. The hold lets go by itself when the phone falls silent,
// when the organist plays the console, or when another phone pairs.
#pragma once
#include <cstdint>

struct Organ;

constexpr uint64_t kTunerSilenceMs = 10000;
constexpr int kTunerLowestNote = 36;   // key 0 of a rank's 64 pipes
constexpr int kTunerHighestNote = 99;
constexpr int kTunerAutoMaxSeconds = 600;

struct Tuner {
  int rank = -1;   // -1: nothing held
  int note = -1;   // MIDI note of the held pipe
  int autoSeconds = 0;
  uint64_t lastBeat = 0;
  uint64_t nextStep = 0;
  uint64_t keysSeen[8] = {~uint64_t{0}, ~uint64_t{0}, ~uint64_t{0}, ~uint64_t{0},
                          ~uint64_t{0}, ~uint64_t{0}, ~uint64_t{0}, ~uint64_t{0}};
};

void tunerHold(Organ& organ, Tuner& tuner, int rank, int note, uint64_t nowMs);
void tunerRelease(Organ& organ, Tuner& tuner);
// Moves the held pipe by semitones, kept within the rank.
void tunerStep(Organ& organ, Tuner& tuner, int semitones, uint64_t nowMs);
void tunerAuto(Tuner& tuner, int seconds, uint64_t nowMs);
void tunerHeartbeat(Tuner& tuner, uint64_t nowMs);
// Each pass: the silence timeout, the automatic step, the console played.
void tunerTick(Organ& organ, Tuner& tuner, uint64_t nowMs);
