// The virtual keyboards window. Each keyboard is drawn as 64 keys from a C,
// octave after octave, in key units of 3 logical units across and 6 down; a
// touch is mapped back to a key through slots one white key wide, the upper
// part of a keyboard (where the black keys are) reading sharps.
#include "vkeys/VirtualKeyboards.h"

#include <algorithm>
#include <cstdio>
#include <span>

#include "gfx/Button.h"
#include "gfx/Display.h"
#include "midi/MidiOut.h"

VirtualKeys gVirtualKeys;

namespace {

constexpr int kKeys = 64;
constexpr int kNoteOffset = 36;  // key 0 is MIDI note 36, the organ's low C
constexpr int kVelocity = 100;

// Geometry, in logical units unless named units.
constexpr int kKeyUnit = 3;                           // across: a white key is 3 units
constexpr int kKeyHeightUnit = 6;                     // down: a white key is 5 units
constexpr int kOctaveUnits = 21;                      // 7 white keys
constexpr int kBlackKeyShift = 4;                     // left of the boundary it sits on
constexpr int kBlackKeyWidth = 17 / kKeyUnit;         // 5
constexpr int kBlackKeyHeight = 3 * kKeyHeightUnit;   // 18
constexpr int kWhiteKeyHeight = 5 * kKeyHeightUnit;   // 30
constexpr int kSlotWidth = kKeyUnit * kKeyUnit;       // 9: one white key
constexpr int kTouchWidth = 128 * kKeyUnit;           // 384
constexpr int kRightNotchedShift = 2;                 // E and B stand 2 units left
constexpr int kKeyboardX = 60;
constexpr int kKeyboardPitch = 37;
constexpr int kPedalboardGap = 10;

constexpr int kKeyDownColour = kRed;
constexpr int kOutlinePen = kDarkSlateGrey;
constexpr int kKeyNumberFont = 7;

// The touched note, just below the pedalboard's keys.
constexpr int kNoteLabelGap = 7;
constexpr int kNoteLabelHeight = 20;
constexpr int kNoteLabelWidth = 60;
constexpr int kNoteLabelFont = 10;
// Room under the pedalboard's origin: its keys, the label and a margin.
constexpr int kBelowPedalboard = kWhiteKeyHeight + kNoteLabelGap + kNoteLabelHeight + 10;

constexpr int kWindowX = 0;
constexpr int kWindowY = 200;
// The keyboards' touch area and a margin on either side of it.
constexpr int kWindowWidth = kKeyboardX + kTouchWidth + 6;

constexpr const char* kNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
// Index of the white key of the octave at or right of each semitone.
constexpr int kWhitePosition[12] = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};
constexpr int kNaturalColour[12] = {kWhite, kBlack, kWhite, kBlack, kWhite, kWhite,
                                    kBlack, kWhite, kBlack, kWhite, kBlack, kWhite};
// Semitone under each slot of an octave, below the black keys and among them.
constexpr int kLowerSemitone[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int kUpperSemitone[7] = {0, 1, 3, 6, 6, 8, 10};

// White-key outlines in units from the key's left edge and the keyboard's
// top; the last point repeats the first so the outline closes.
struct Outline {
  int count;
  int points[9][2];
  int shift;  // logical units added to every x
};
constexpr Outline kLeftNotched{7, {{0, 0}, {0, 5}, {3, 5}, {3, 3}, {2, 3}, {2, 0}, {0, 0}}, 0};
constexpr Outline kBothNotched{9, {{0, 3}, {0, 5}, {3, 5}, {3, 3}, {2, 3}, {2, 0}, {1, 0}, {1, 3}, {0, 3}}, 0};
constexpr Outline kRightNotched{7, {{0, 3}, {0, 5}, {3, 5}, {3, 0}, {1, 0}, {1, 3}, {0, 3}}, -kRightNotchedShift};

const Outline& outlineOf(int semitone) {
  switch (semitone) {
    case 0: case 5: return kLeftNotched;    // C, F
    case 4: case 11: return kRightNotched;  // E, B
    default: return kBothNotched;           // D, G, A
  }
}

bool isBlack(int semitone) { return kNaturalColour[semitone] == kBlack; }

bool isKey(int key) { return key >= 0 && key < kKeys; }

int naturalColour(int key) { return kNaturalColour[key % 12]; }

int keyboardsShown(const Organ& o) {
  if (!o.virtualKeyboardOrigins) return 0;
  return std::clamp(o.keyboardCount, 0, kKeyboardSlots);
}

// The key goes down (bit cleared) and is remembered as held from here.
void hold(Organ& o, int keyboard, int key) {
  if (setKeyBit(o.heldKeys[kKeysVirtual][keyboard], key, 0) == 0) gVirtualKeys.latched[keyboard] |= uint64_t{1} << key;
}

// The key comes up (bit set) and is no longer held from here.
void letGo(Organ& o, int keyboard, int key) {
  if (setKeyBit(o.heldKeys[kKeysVirtual][keyboard], key, 1) == 0) gVirtualKeys.latched[keyboard] &= ~(uint64_t{1} << key);
}

void showTouchedNote(Organ& o, Display& d) {
  const int note = gVirtualKeys.cursorNote;
  char label[16];
  std::snprintf(label, sizeof label, "%2d %s", note + 1, kNoteNames[note % 12]);
  o.touchedNoteButton.setLabel(label);
  drawButton(d, o.touchedNoteButton);
}

const Rect& originOf(const Organ& o, int keyboard) { return o.virtualKeyboardOrigins[keyboard]; }

// Typed keys: the cursor key of keyboard touchedKeyboard comes up.
void release(Organ& o, Display& d) {
  const int k = o.touchedKeyboard;
  const int note = gVirtualKeys.cursorNote;
  drawKey(d, originOf(o, k).left, originOf(o, k).top, note, naturalColour(note));
  letGo(o, k, note);
}

// Typed keys: the cursor key goes down and sounds, and its name is shown.
void press(Organ& o, Display& d) {
  const int k = o.touchedKeyboard;
  const int note = gVirtualKeys.cursorNote;
  if (!isKey(note)) return;
  drawKey(d, originOf(o, k).left, originOf(o, k).top, note, kKeyDownColour);
  hold(o, k, note);
  sendNoteOn(note + kNoteOffset, kVelocity, k);
  showTouchedNote(o, d);
}

// Moving to another keyboard lets the cursor key go there first; when it was
// down its note is ended too, or the sampler would go on sounding a key that
// is shown up and no longer holds its pipes.
void releaseBeforeMoving(Organ& o, Display& d) {
  const int k = o.touchedKeyboard;
  const int note = gVirtualKeys.cursorNote;
  const bool wasDown = testKeyBit(o.heldKeys[kKeysVirtual][k].load(std::memory_order_relaxed), note) == 0;
  release(o, d);
  if (wasDown) sendNoteOff(note + kNoteOffset, kVelocity, k);
}

// Waits, dispatching window messages, until the finger or the button is
// lifted. It returns on the release itself rather than on a timer tick, so
// the touched key reaches the pipes at once; it also gives up when the
// window is closed meanwhile or the message pump has nothing more to give.
void waitForLift(const Organ& o, Display& d) {
  while (d.leftDown != 0 && o.virtualKeyboardMode == 1) {
    if (!d.pumpMessage(true)) break;
  }
}

}  // namespace

void layoutVirtualKeyboards(Organ& o) {
  const int n = o.keyboardCount;
  o.virtualKeyboardOrigins.reset(new Rect[n > 0 ? n : 1]);
  for (int i = 0; i < n; ++i) {
    const int y = i < n - 1 ? kKeyboardPitch * n - kKeyboardPitch * (i + 1) : kKeyboardPitch * n + kPedalboardGap;
    o.virtualKeyboardOrigins[i] = Rect{kKeyboardX, kKeyboardX, y, y};
  }
  // The touched note stands under the pedalboard, inside the window.
  const int labelTop = kKeyboardPitch * n + kPedalboardGap + kWhiteKeyHeight + kNoteLabelGap;
  o.touchedNoteButton.area = Rect{5, 5 + kNoteLabelWidth, labelTop, labelTop + kNoteLabelHeight};
  o.touchedNoteButton.font = kNoteLabelFont;
  o.touchedNoteButton.align = 0;
  // A new organ starts with every key up: nothing is held from here.
  for (uint64_t& held : gVirtualKeys.latched) held = 0;
}

void drawKey(Display& d, int x0, int y0, int key, int colour) {
  if (!isKey(key)) return;
  const int s = key % 12;
  const int base = key / 12 * kOctaveUnits + kWhitePosition[s] * kKeyUnit;
  if (isBlack(s)) {
    const int left = x0 - kBlackKeyShift + base * kKeyUnit;
    d.selectFill(colour);
    d.fillRect(left, y0, left + kBlackKeyWidth, y0 + kBlackKeyHeight);
    return;
  }
  const Outline& shape = outlineOf(s);
  int xy[2 * 9];
  for (int i = 0; i < shape.count; ++i) {
    xy[2 * i] = x0 + (base + shape.points[i][0]) * kKeyUnit + shape.shift;
    xy[2 * i + 1] = y0 + shape.points[i][1] * kKeyHeightUnit;
  }
  d.selectFill(colour);
  const std::span<const int> outline = std::span<const int>(xy).first(2 * shape.count);
  d.polygon(outline);
  d.selectPen(kOutlinePen);
  d.polyline(outline);
  // One number an octave, on its C, in the key's lower part below the black
  // keys: numbers on every key would run into each other, and above the
  // keys they would stand on the keyboard above.
  if (s != 0) return;
  char number[8];
  std::snprintf(number, sizeof number, "%d", key + 1);
  d.setTextColour(kBlack);
  d.selectFont(kKeyNumberFont);
  d.setTextAlign(0);
  d.drawTextFitted(Rect{xy[0] + 1, xy[0] + kSlotWidth - 1, y0 + kBlackKeyHeight, y0 + kWhiteKeyHeight - 1},
                   number);
}

int setKeyBit(std::atomic<uint64_t>& mask, int key, int value) {
  if (!isKey(key)) return -1;
  const uint64_t bit = uint64_t{1} << key;
  if (value == 1) {
    mask.fetch_or(bit, std::memory_order_relaxed);
  } else {
    mask.fetch_and(~bit, std::memory_order_relaxed);
  }
  return 0;
}

int testKeyBit(uint64_t mask, int key) {
  if (!isKey(key)) return -1;
  return static_cast<int>((mask >> key) & 1);
}

void touchVirtualKeyboards(Organ& o, Display& d, const Press& p) {
  const int x = p.x, y = p.y;
  const int n = keyboardsShown(o);
  for (int i = 0; i < n; ++i) {
    const int kx = originOf(o, i).left;
    const int ky = originOf(o, i).top;
    // Every edge is outside: a touch on the border between two keyboards plays neither.
    if (!(kx < x && x < kx + kTouchWidth && ky < y && y < ky + kWhiteKeyHeight)) continue;
    o.touchedKeyboard = i;
    toggleKeyAt(o, d, o.heldKeys[kKeysVirtual][i], x, y, kx, ky);
    showTouchedNote(o, d);
    // One touch, one latch: a finger left on the key does not toggle it again.
    waitForLift(o, d);
  }
}

void toggleKeyAt(Organ& o, Display& d, std::atomic<uint64_t>& mask, int x, int y, int kx, int ky) {
  const int slot = (x - kx) / kSlotWidth;
  const int k = slot % 7;
  const int semitone = y > ky + kBlackKeyHeight ? kLowerSemitone[k] : kUpperSemitone[k];
  const int note = slot / 7 * 12 + semitone;
  gVirtualKeys.cursorNote = note;
  // The right end of the touch area lies beyond the 64th key.
  if (note >= kKeys) return;
  const int keyboard = o.touchedKeyboard;
  if (testKeyBit(mask.load(std::memory_order_relaxed), note) == 1) {
    drawKey(d, kx, ky, note, kKeyDownColour);
    setKeyBit(mask, note, 0);
    gVirtualKeys.latched[keyboard] |= uint64_t{1} << note;
    sendNoteOn(note + kNoteOffset, kVelocity, keyboard);
  } else {
    drawKey(d, kx, ky, note, naturalColour(note));
    setKeyBit(mask, note, 1);
    gVirtualKeys.latched[keyboard] &= ~(uint64_t{1} << note);
    sendNoteOff(note + kNoteOffset, kVelocity, keyboard);
  }
}

void typedVirtualKey(Organ& o, Display& d, int ch) {
  const int n = keyboardsShown(o);
  if (n == 0) return;
  if (o.touchedKeyboard < 0 || o.touchedKeyboard >= n) o.touchedKeyboard = 0;
  VirtualKeys& v = gVirtualKeys;
  switch (ch) {
    case kKeySpace:
      if (v.holdToggle == 0) {
        v.holdToggle = 1;
        release(o, d);
        sendNoteOff(v.cursorNote + kNoteOffset, kVelocity, o.touchedKeyboard);
        break;
      }
      // The key goes down twice over: once here, once by the press step,
      // which also shows it. The repeat is deliberate: this note-on sounds
      // the key as soon as the hold ends; the sampler takes the second as
      // the same key still down, and the next release's one note-off lets it
      // go. A cursor beyond the last key sounds nothing.
      if (isKey(v.cursorNote)) {
        drawKey(d, originOf(o, o.touchedKeyboard).left, originOf(o, o.touchedKeyboard).top, v.cursorNote,
                kKeyDownColour);
        hold(o, o.touchedKeyboard, v.cursorNote);
        sendNoteOn(v.cursorNote + kNoteOffset, kVelocity, o.touchedKeyboard);
      }
      v.holdToggle = 0;
      press(o, d);
      break;
    case kKeyPlus:
    case kKeyArrowUp:
      v.holdToggle = 0;
      release(o, d);
      sendNoteOff(v.cursorNote + kNoteOffset, kVelocity, o.touchedKeyboard);
      if (v.cursorNote < kKeys - 1) v.cursorNote += v.noteStep;
      press(o, d);
      break;
    case kKeyMinus:
    case kKeyArrowDown:
      v.holdToggle = 0;
      if (v.cursorNote < v.noteStep) break;
      release(o, d);
      sendNoteOff(v.cursorNote + kNoteOffset, kVelocity, o.touchedKeyboard);
      v.cursorNote -= v.noteStep;
      press(o, d);
      break;
    case kKeyOne:
      v.noteStep = 1;
      break;
    case kKeyTwo:
      v.noteStep = 2;
      break;
    case kKeyExclamation:
      if (o.touchedKeyboard >= n - 1) break;
      releaseBeforeMoving(o, d);
      ++o.touchedKeyboard;
      press(o, d);
      break;
    case kKeyQuote:
      releaseBeforeMoving(o, d);
      if (o.touchedKeyboard > 0) --o.touchedKeyboard;
      press(o, d);
      break;
    default:
      break;
  }
}

void openVirtualKeyboardWindow(Organ& o, Display& d, std::string_view title, int, int) {
  const int n = std::clamp(o.keyboardCount, 0, kKeyboardSlots);
  // The window is its content, whoever opens it (V or the keyboard mode
  // button): every keyboard with its touch area, the pedalboard and the
  // touched note under it, and no more, so it is the same size every time.
  const int h = std::min(kKeyboardPitch * n + kPedalboardGap + kBelowPedalboard, d.logicalHeight);
  const int y = std::clamp(d.logicalHeight - h, 0, kWindowY);
  d.openWindow(kVirtualKeyboardWindow, title, kWindowX, y, kWindowWidth, h, kGreen);
  if (!d.window[kVirtualKeyboardWindow]) return;
  d.ws->setTitle(kVirtualKeyboardWindow, title);
  // What another organ drew here goes; every keyboard is drawn afresh at the
  // next redraw.
  {
    DrawingIn keyboards(d, kVirtualKeyboardWindow);
    d.selectFill(kGreen);
    d.fillRect(0, 0, d.logicalWidth * d.screens, d.logicalHeight);
  }
  for (int k = 0; k < n; ++k) o.drawnKeys[k] = ~playedKeys(o, k);
}

void releaseVirtualKeys(Organ& o) {
  for (int k = 0; k < kKeyboardSlots; ++k) {
    uint64_t held = gVirtualKeys.latched[k];
    if (held == 0) continue;
    gVirtualKeys.latched[k] = 0;
    o.heldKeys[kKeysVirtual][k].fetch_or(held, std::memory_order_relaxed);
    for (int key = 0; key < kKeys; ++key)
      if ((held >> key) & 1) sendNoteOff(key + kNoteOffset, kVelocity, k);
  }
}
