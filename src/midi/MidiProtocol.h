// The MIDI vocabulary spoken with the console's controller board and the
// sampler: message kinds, the key range of a keyboard, and the console
// commands carried by control changes on the command channel.
#pragma once
#include <cstdint>

// Message kinds (high four bits of the status byte); the low four bits are
// the channel index.
constexpr uint8_t kNoteOff = 0x80;
constexpr uint8_t kNoteOn = 0x90;
constexpr uint8_t kPolyPressure = 0xA0;
constexpr uint8_t kControlChange = 0xB0;
constexpr uint8_t kProgramChange = 0xC0;
constexpr uint8_t kChannelPressure = 0xD0;
constexpr uint8_t kPitchBend = 0xE0;
constexpr uint8_t kKindMask = 0xF0;
constexpr uint8_t kChannelMask = 0x0F;
constexpr uint8_t kDataMask = 0x7F;   // a data byte has bit 7 clear

// The keyboard's geometry: 64 keys, notes 36..99, key k is note 36 + k. A
// key mask and a rank's pipe mask have one bit per key.
constexpr int kKeysPerKeyboard = 64;
constexpr int kLowestNote = 36;
constexpr int kHighestNote = kLowestNote + kKeysPerKeyboard - 1;

// Console commands received on the command channel: the second data byte
// names the command, the first is its parameter.
enum CommandValue : int {
  kValueGeneralCancel = 1,   // RENVOI
  kValueNextCombination = 2, // INCR
  kValuePreviousCombination = 3,  // DECR
  kValueStoreCombination = 4,
  kValueShutdown = 9,        // switch the computer off
  kValueTranspose = 11,      // parameter 1..13: transposition parameter - 7
  kValuePreset = 15,         // recall the preset of the stop at the parameter's position
  kValueReedCall = 16,       // APPEL_ANCHES
};

constexpr int kTransposeParameterMin = 1;
constexpr int kTransposeParameterMax = 13;
constexpr int kTransposeParameterZero = 7;

// A stop message from the board: first data byte the stop's position, bit 4
// of the second its state.
constexpr uint8_t kStopOnBit = 0x10;
