/*
 * Builds an organ's starting state and the empty stop tables that loading fills, and closes the
 * combination file at the end.
 */
#include "organ/Organ.h"

#include "platform/Text.h"

PulseTiming gPulseTiming;

void StopBlock::createStops(int count) {
  if (count < 0) count = 0;
  stopCount = count;
  // One element is made even for count 0, so the arrays are never null; stopCount still says 0.
  stops.reset(new Stop[count > 0 ? count : 1]);
  moves.reset(new std::unique_ptr<Move[]>[count > 0 ? count : 1]);
  moveCounts.reset(new int32_t[count > 0 ? count : 1]());
}

namespace {
uint64_t gOrgansBuilt = 0;  // organs are built on the main loop only
}  // namespace

Organ::Organ() : serial(++gOrgansBuilt) {
  // Key masks are active-low and their declarations give them no starting value: zeros would read
  // as every key held down.
  releaseAllKeys(*this);
  for (int i = 0; i < kKeyboardSlots; ++i) {
    clav64[i] = kAllReleased;
    clav64acc[i] = kAllReleased;
    drawnKeys[i] = kAllReleased;
  }
  envoiButton.stateByte.store(1, std::memory_order_relaxed);

  combinationNumberButton.area = Rect{120, 180, 0, 40};
  combinationNumberButton.font = 3;
  combinationNumberButton.align = 0;
  combinationNameButton.area = Rect{180, 350, 0, 40};
  combinationNameButton.font = 3;
  combinationNameButton.align = 0;
  keyboardModeButton.area = Rect{460, 560, 0, 20};
  keyboardModeButton.font = 11;
  keyboardModeButton.align = 0;
  keyboardModeButton.setLabel(W("Clavier réel"));
  noteOnModeButton.area = Rect{460, 580, 20, 40};
  noteOnModeButton.font = 11;
  noteOnModeButton.align = 0;
  noteOnModeButton.setLabel("Mode_noteon normal");
  touchedNoteButton.area = Rect{0, 50, 450, 480};
  expressionButton.area = Rect{600, 625, 65, 280};
  volumeSlider.area = Rect{550, 570, 200, 280};
}

Organ::~Organ() {
  // The organ owns this handle; fclose also writes out what is still buffered.
  if (combinationFile) std::fclose(combinationFile);
}
