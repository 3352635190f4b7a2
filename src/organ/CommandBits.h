// Bits of the console command word (Organ::pendingCommands). MIDI input posts
// them; the main loop carries them out on its next pass and each action
// clears its own bit.
#pragma once
#include <cstdint>

enum CommandBit : uint32_t {
  kCmdStoreCurrent = 0x001,     // store the current combination
  kCmdGeneralCancel = 0x002,    // general cancel, remote form (and at start-up)
  kCmdNextCombination = 0x004,
  kCmdPreviousCombination = 0x008,
  kCmdTacetFlash = 0x200,
  kCmdRecallSelected = 0x400,   // recall combination selectedPiston
  kCmdRecallPreset = 0x800,     // recall the preset of the stop at lastControlNumber
  kCmdNoAction = 0x1000,        // value 16: posted, never cleared
};
