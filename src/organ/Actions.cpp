// The organ actions. Each one is the whole of a change an organist makes:
// the model, the announcement to the sampler or the console's board, and the
// marks the next refresh draws from. See Actions.h.
#include "organ/Actions.h"

#include <algorithm>
#include <cstdio>

#include "midi/MidiOut.h"
#include "midi/MidiProtocol.h"
#include "organ/Combinations.h"
#include "organ/Controls.h"
#include "organ/Lights.h"
#include "organ/Organ.h"
#include "organ/Routing.h"
#include "organ/StopPanel.h"
#include "platform/Text.h"

namespace {

constexpr int kGeneralCancelController = 1;
constexpr int kGeneralCancelValue = 1;
// The transposition travels as transposition + 7 on controller 11.
constexpr int kTransposeController = 11;
// TACET's picture stays lit this long.
constexpr int kTacetLightMs = 200;

void mark(Organ& o, uint8_t what) { o.redrawMarks |= what; }

void done(Organ& o, ActionCommand what, int value = 0, int block = 0, int index = 0) {
  if (gActionHooks.commandDone) gActionHooks.commandDone(o, what, value, block, index);
}

bool stopOn(const Stop& s) { return (s.stateByte.load(std::memory_order_relaxed) & kStopDrawn) != 0; }

bool validCombination(const Organ& o, int n) {
  return n >= 0 && n < kCombinationCount && o.combinationMemory && o.stopBlocks;
}

void setCombinationLabel(Organ& o, const char* format) {
  char text[16];
  std::snprintf(text, sizeof text, format, o.currentCombination);
  o.combinationNumberButton.setLabel(text);
  mark(o, kMarkCombination);
}

// Every piston dark, then piston n lit when the organ has one of that number.
void lightOnly(Organ& o, int n) {
  StopBlock& p = o.pistonBlock;
  if (!p.stops) return;
  for (int i = 0; i < p.stopCount; ++i) p.stops[i].stateByte = 0;
  if (n >= 0 && n < p.stopCount) p.stops[n].stateByte = kStopDrawn;
  mark(o, kMarkPistons);
}

}  // namespace

ActionHooks gActionHooks;

// ---- Stops and couplers ----

Stop* stopByNumber(Organ& o, int number, int* block, int* index) {
  if (!o.stopBlocks) return nullptr;
  for (int b = 0; b < o.blockCount; ++b) {
    StopBlock& blk = o.stopBlocks[b];
    for (int i = 0; i < blk.stopCount; ++i) {
      if (blk.stops[i].stopNumber != number) continue;
      *block = b;
      *index = i;
      return &blk.stops[i];
    }
  }
  return nullptr;
}

namespace {

void presetsCall(Organ& o, Stop& s) {
  const int n = s.presetNumber;
  recallCombination(o, n);
  actionAnnounceStops(o);
  if (n >= 0 && n < kCombinationCount) o.currentCombination = n;
  setCombinationLabel(o, "%3d");
  mark(o, kMarkStops);
}

// The stops go out twice on purpose: first when the combination is called,
// so the sampler sounds it while the PRESETS stop is shown held, then after
// it springs back, so the sampler ends on the panel as shown even when the
// MIDI thread moved a stop in between.
void presetsRelease(Organ& o, Stop& s) {
  s.stateByte = 0;
  s.shownState = kNotShown;
  mark(o, kMarkStops);
  actionAnnounceStops(o);
}

}  // namespace

void actionToggleStop(Organ& o, int block, int index, const StopHold& hold) {
  if (!o.stopBlocks || block < 0 || block >= o.blockCount) return;
  StopBlock& blk = o.stopBlocks[block];
  if (index < 0 || index >= blk.stopCount) return;
  Stop& s = blk.stops[index];
  const uint8_t remembered = s.stateByte.fetch_xor(kStopDrawn) ^ kStopDrawn;
  mark(o, kMarkStops);
  switch (s.stopKind) {
    case kPresetsStop:
      presetsCall(o, s);
      if (hold.show) hold.show(hold.context, o, s);
      presetsRelease(o, s);
      break;
    case kAppelStop: {
      // An APPEL stop calls its combination; on, it announces the stops that
      // are exactly on; off, it cancels them. It keeps its own state.
      const int n = s.presetNumber;
      recallCombination(o, n);
      if (n >= 0 && n < kCombinationCount) o.currentCombination = n;
      s.stateByte = remembered;
      appelPass(o, remembered == kStopDrawn ? 1 : 0);
      s.stateByte = remembered;
      setCombinationLabel(o, "%3d");
      break;
    }
    default:
      sendStopMessage(o, block, s);
      break;
  }
  blk.lastTouched = index;
  if (s.stopKind != kOrdinaryStop) done(o, kDidStopCall, s.stopNumber, block, index);
}

ActionResult actionSetStop(Organ& o, int number, bool drawn) {
  int block = 0, index = 0;
  Stop* s = stopByNumber(o, number, &block, &index);
  if (!s) return kActionNoSuchStop;
  if (stopOn(*s) != drawn) actionToggleStop(o, block, index);
  return kActionDone;
}

void actionToggleExtension(Organ& o, Stop& s, int box) {
  if (box < 1 || box > kMaxExtensions) return;
  s.stateByte ^= static_cast<uint8_t>(1u << box);
  mark(o, kMarkStops);
}

void actionToggleTBox(Organ& o, int block, int index) {
  if (!o.stopBlocks || block < 0 || block >= o.blockCount) return;
  StopBlock& blk = o.stopBlocks[block];
  if (index < 0 || index >= blk.stopCount) return;
  Stop& s = blk.stops[index];
  s.tState ^= 1;
  // A set T box on a drawn stop beats with the pulse: the receiver is told
  // the phase the box shows. It always went out twice (the box was painted
  // twice and each painting told it); boards in use count on the pair.
  if (s.tState != 0 && stopOn(s)) {
    const int phase = o.pulse ? o.pulse->phase : 0;
    sendStopState(0, s, static_cast<uint8_t>(phase));
    sendStopState(0, s, static_cast<uint8_t>(phase));
  }
  if (s.tState != s.tStateAnnounced) {
    sendStopState(0, s, s.stateByte.load(std::memory_order_relaxed));
    s.tStateAnnounced = s.tState;
  }
  mark(o, kMarkStops);
}

void actionGeneralCancel(Organ& o) {
  sendControlChange(kGeneralCancelValue, kGeneralCancelController, kCommandChannel);
  clearAllStops(o);
  mark(o, kMarkStops);
  done(o, kDidGeneralCancel);
}

void actionCancelBlock(Organ& o, int block) {
  if (!o.stopBlocks || block < 0 || block >= o.blockCount) return;
  // Every stop of the block is announced off, even those already off, so
  // the receiver ends up in step whatever it had missed.
  StopBlock& blk = o.stopBlocks[block];
  for (int i = 0; i < blk.stopCount; ++i) {
    blk.stops[i].stateByte = 0;
    sendStopMessage(o, block, blk.stops[i]);
  }
  mark(o, kMarkStops);
  done(o, kDidCancelBlock, 0, block);
}

void actionEnvoi(Organ& o, bool on) {
  Stop& e = o.envoiButton;
  if (!on) {
    e.stateByte = 0;
  } else if (e.stateByte == 0) {
    e.stateByte = 1;
    actionAnnounceStops(o);
  }
  mark(o, kMarkControls);
}

void actionAnnounceStops(Organ& o) { sendAllStops(o); }

// ---- Combinations ----

ActionResult actionRecall(Organ& o, int n) {
  if (n < 0 || n >= kCombinationCount) return kActionOutOfRange;
  lightOnly(o, n);
  o.currentCombination = n;
  setCombinationLabel(o, "%3d");
  recallCombination(o, n);
  actionAnnounceStops(o);
  mark(o, kMarkStops | kMarkCombination);
  done(o, kDidRecall, n);
  return kActionDone;
}

ActionResult actionSelect(Organ& o, int n) {
  if (n < 0 || n >= kCombinationCount) return kActionOutOfRange;
  o.currentCombination = n;
  recallCombination(o, n);
  mark(o, kMarkStops | kMarkCombination);
  return kActionDone;
}

ActionResult actionStore(Organ& o, int n) {
  if (n < 0) n = o.currentCombination;
  if (!validCombination(o, n)) return kActionOutOfRange;
  storeCombination(o, n);
  return kActionDone;
}

bool actionStep(Organ& o, int delta) {
  const int next = o.currentCombination + delta;
  if (delta == 0 || next < 0 || next > kLastCombination) return false;
  o.currentCombination = next;
  lightPiston(o, next);
  setCombinationLabel(o, "%d");
  recallCombination(o, next);
  actionAnnounceStops(o);
  mark(o, kMarkStops | kMarkPistons | kMarkCombination);
  done(o, kDidStep, delta);
  return true;
}

void actionWheelStep(Organ& o, int delta) {
  // One step per wheel message, its way given by the sign alone: a fast
  // turn (240) or a fine wheel (30) away from the organist goes forward too.
  if (delta > 0) {
    if (o.currentCombination < kLastCombination) ++o.currentCombination;
  } else if (delta < 0 && o.currentCombination > 0) {
    --o.currentCombination;
  }
  setCombinationLabel(o, "%d");
  recallCombination(o, o.currentCombination);
  lightPiston(o, o.currentCombination);
  mark(o, kMarkStops | kMarkPistons | kMarkCombination);
}

void actionCopy(Organ& o) { storeCombination(o, kClipboardCombination); }

void actionPaste(Organ& o) {
  recallCombination(o, kClipboardCombination);
  mark(o, kMarkStops | kMarkPistons | kMarkCombination);
}

void actionSetName(Organ& o, const char* name) {
  platform::copyBounded(o.combinationNameText, name);
  o.combinationNameButton.setLabel(o.combinationNameText);
  mark(o, kMarkCombination);
}

// ---- Keys ----

bool actionKey(Organ& o, KeySource source, int keyboard, int note, bool down) {
  if (source >= kKeySources) return false;
  if (keyboard < 0 || keyboard >= o.keyboardCount || keyboard >= kKeyboardSlots) return false;
  if (note < kLowestNote || note > kHighestNote) return false;
  holdKeys(o, source, keyboard, uint64_t{1} << (note - kLowestNote), down);
  mark(o, kMarkKeys);
  return true;
}

// ---- Layers beside the drawn registration ----

bool actionStopLayer(Organ& o, StopLayerId id, int position, bool bringsOn, bool takesAway) {
  StopLayers& layers = o.stopLayers;
  if (id >= kStopLayers || position < 0 || position >= layers.stops) return false;
  StopLayer& l = layers.layer[id];
  if (l.on[position] == bringsOn && l.off[position] == takesAway) return true;
  l.on[position] = bringsOn;
  l.off[position] = takesAway;
  layers.changed = 1;
  return true;
}

void actionClearStopLayer(Organ& o, StopLayerId id) {
  StopLayers& layers = o.stopLayers;
  if (id >= kStopLayers || layers.stops <= 0) return;
  std::fill(layers.layer[id].on.get(), layers.layer[id].on.get() + layers.stops, 0);
  std::fill(layers.layer[id].off.get(), layers.layer[id].off.get() + layers.stops, 0);
  layers.changed = 1;
}

// ---- The console's other commands ----

ActionResult actionExpression(Organ& o, int value) {
  if (value < 0 || value > kExpressionSteps) return kActionOutOfRange;
  o.expressionTouched = 1;
  o.expressionValue = value;
  if (value == o.expressionSent) return kActionDone;
  o.expressionSent = value;
  sendControlChange(value, kExpressionController, kCommandChannel);
  mark(o, kMarkExpression);
  return kActionDone;
}

void actionTacet(Organ& o) {
  lightTacet(o, kTacetLightMs);
  sendControlChange(0, kTacetController, kCommandChannel);
  done(o, kDidTacet);
}

bool actionTransposeStep(Organ& o, int step) {
  const int next = o.transposition.load(std::memory_order_relaxed) + step;
  if (next > o.transpositionMax || next < -o.transpositionMax) return false;
  o.transposition.store(next, std::memory_order_relaxed);
  char text[16];
  std::snprintf(text, sizeof text, "%2d", next);
  o.transposeValueButton.setLabel(text);
  // Data bytes are 7 bits: transpositions below -7 are sent as 0.
  sendControlChange(std::clamp(next + kTransposeParameterZero, 0, int{kDataMask}), kTransposeController,
                    kCommandChannel);
  mark(o, kMarkTransposition);
  return true;
}

void actionSetTransposition(Organ& o, int value) {
  const int t = std::clamp(value, -o.transpositionMax, o.transpositionMax);
  o.transposition.store(t, std::memory_order_relaxed);
  char text[16];
  std::snprintf(text, sizeof text, "T:%d", t);
  o.transposeValueButton.setLabel(text);
  mark(o, kMarkTransposition);
}

void actionSensitif(Organ& o) {
  Stop& s = o.sensitifButton;
  const uint8_t state = s.stateByte.fetch_xor(kStopDrawn) ^ kStopDrawn;
  const char* word = state ? "SENSITIF" : "CLASSIQUE";
  platform::copyBounded(s.stopName, word);
  s.onImage.setCaption(word);
  s.offImage.setCaption(word);
  o.sensitifState = state;
  sendNoteOn(o.sensitifState, kSensitifVelocity, kCommandChannel);
  mark(o, kMarkControls);
}

bool actionProgramStep(Organ& o, int step) {
  const int next = o.programNumber + step;
  if (step == 0 || next < 0 || next > kMaxProgramNumber) return false;
  o.programNumber = next;
  char text[16];
  std::snprintf(text, sizeof text, "CP: %d", o.programNumber);
  o.programButton.setLabel(text);
  sendControlChange(o.programNumber, kProgramController, kCommandChannel);
  mark(o, kMarkControls);
  return true;
}

void actionNoteOnMode(Organ& o, bool inverse) {
  o.noteOnInverse.store(inverse ? 1 : 0, std::memory_order_relaxed);
  // In the inverse sense a key is down until its note-on says otherwise.
  resetInputKeys(o, inverse);
  o.noteOnModeButton.state = inverse ? 1 : 0;
  o.noteOnModeButton.setLabel(inverse ? "Mode_noteon inverse" : "Mode_noteon normal");
  mark(o, kMarkControls);
}
