// The virtual keyboards: one drawn keyboard of 64 keys per keyboard of the
// organ (the manuals and the pedalboard) in kVirtualKeyboardWindow, played by touch and
// from the computer keyboard. A key played here goes into the keyboard's
// played-key mask exactly as a real key does, so the next routing pass
// sounds its pipes, and it is sent at once as a note to the sampler.
#pragma once
#include <atomic>
#include <cstdint>
#include <string_view>

#include "organ/Organ.h"

// The computer keyboard's cursor and the keys latched from here. The cursor
// belongs to the process: it survives organ loads, and touch and typing
// share it, so typed moves go on from the last touched key.
struct VirtualKeys {
  int cursorNote = 0;  // key last touched or moved to
  int noteStep = 1;    // how far "+" and "-" move the cursor: 1 or 2
  int holdToggle = 0;  // 1 once the space bar has let the cursor key go
  // Keys held down from the screen or the computer keyboard, per keyboard
  // (bit k = key k, set while held), so they can be let go with their
  // note-offs when they can no longer be played.
  uint64_t latched[kKeyboardSlots] = {};
};
extern VirtualKeys gVirtualKeys;

// Where each keyboard is drawn: the manuals stacked upwards from the first,
// the pedalboard below them all. Run at every organ load.
void layoutVirtualKeyboards(Organ& organ);

// One key of a keyboard whose origin is (x, y), in a colour number, into the
// current window. Keys outside 0-63 draw nothing.
void drawKey(Display& display, int x, int y, int key, int colour);

// Bit operations on a key mask: value 1 sets the key's bit (key up), any
// other value clears it (key down). -1 and nothing done for a key outside
// 0-63, else 0. The MIDI thread writes the same masks: one atomic
// read-modify-write per change.
int setKeyBit(std::atomic<uint64_t>& mask, int key, int value);
// 1 when the key's bit is set (key up), 0 when clear, -1 outside 0-63.
int testKeyBit(uint64_t mask, int key);

// A press in kVirtualKeyboardWindow (main loop): latches the key under the finger, shows
// its name (in the current window), and returns once the finger is lifted.
void touchVirtualKeyboards(Organ& organ, Display& display, const Press& press);
// Latches the key of keyboard touchedKeyboard under (x, y), the keyboard's
// origin being (kx, ky): a key up goes down with a note-on, a key down
// comes up with a note-off.
void toggleKeyAt(Organ& organ, Display& display, std::atomic<uint64_t>& mask, int x, int y, int kx, int ky);
// A typed character while the keyboards are shown: moves or plays the
// cursor note on keyboard touchedKeyboard.
void typedVirtualKey(Organ& organ, Display& display, int ch);

// Shows kVirtualKeyboardWindow with its title, at least width x height logical units,
// grown and lifted so that every keyboard of this organ, its touch area and
// the touched note fit on the screen; every keyboard is drawn afresh at the
// next redraw.
void openVirtualKeyboardWindow(Organ& organ, Display& display, std::string_view title, int width, int height);

// Lets go every latched key with its note-off, so the sampler keeps no note
// that no key holds any more. Called when the keyboards stop being playable
// and before the organ is replaced.
void releaseVirtualKeys(Organ& organ);
