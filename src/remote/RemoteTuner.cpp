#include "remote/RemoteTuner.h"

#include <algorithm>

#include "organ/Organ.h"

namespace {

void apply(Organ& o, const Tuner& t) {
  if (t.rank < 0) {
    o.heldRank = -1;
    o.heldPipes = kAllReleased;
    return;
  }
  o.heldRank = t.rank;
  // Active-low, like every pipe mask: the held pipe's bit is cleared.
  o.heldPipes = ~(uint64_t{1} << (t.note - kTunerLowestNote));
}

}  // namespace

void tunerHold(Organ& o, Tuner& t, int rank, int note, uint64_t now) {
  if (rank < 0 || rank >= o.rankCount || note < kTunerLowestNote || note > kTunerHighestNote) return;
  t.rank = rank;
  t.note = note;
  t.lastBeat = now;
  if (t.autoSeconds > 0) t.nextStep = now + static_cast<uint64_t>(t.autoSeconds) * 1000;
  // Keys already down when the hold starts are not the organist starting
  // to play; only a key pressed from now on lets the pipe go.
  const int keyboards = std::clamp<int>(o.keyboardCount, 0, kKeyboardSlots);
  for (int k = 0; k < keyboards; ++k) t.keysSeen[k] = playedKeys(o, k);
  apply(o, t);
}

void tunerRelease(Organ& o, Tuner& t) {
  t.rank = -1;
  t.note = -1;
  t.autoSeconds = 0;
  apply(o, t);
}

void tunerStep(Organ& o, Tuner& t, int semitones, uint64_t now) {
  if (t.rank < 0) return;
  tunerHold(o, t, t.rank, std::clamp(t.note + semitones, kTunerLowestNote, kTunerHighestNote), now);
}

void tunerAuto(Tuner& t, int seconds, uint64_t now) {
  t.autoSeconds = std::clamp(seconds, 0, kTunerAutoMaxSeconds);
  t.lastBeat = now;
  t.nextStep = now + static_cast<uint64_t>(t.autoSeconds) * 1000;
}

void tunerHeartbeat(Tuner& t, uint64_t now) { t.lastBeat = now; }

void tunerTick(Organ& o, Tuner& t, uint64_t now) {
  if (t.rank < 0) return;
  if (now - t.lastBeat >= kTunerSilenceMs) {
    tunerRelease(o, t);
    return;
  }
  const int keyboards = std::clamp<int>(o.keyboardCount, 0, kKeyboardSlots);
  for (int k = 0; k < keyboards; ++k) {
    const uint64_t keys = playedKeys(o, k);
    // A bit that went from 1 to 0: a key pressed since the last pass.
    const bool pressed = (t.keysSeen[k] & ~keys) != 0;
    t.keysSeen[k] = keys;
    if (pressed) {
      tunerRelease(o, t);
      return;
    }
  }
  if (t.autoSeconds > 0 && now >= t.nextStep) {
    // The automatic walk ends on the rank's last pipe.
    if (t.note >= kTunerHighestNote) {
      t.autoSeconds = 0;
      return;
    }
    const uint64_t beat = t.lastBeat;
    tunerHold(o, t, t.rank, t.note + 1, now);
    t.lastBeat = beat;  // only the phone keeps the hold alive
  }
}
