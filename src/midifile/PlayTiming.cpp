/*
 * Works out when each entry of a piece is due and which notes are still on. The schedule pairs a
 * clock time with a tick count as its anchor; advance() moves the tick on, due() converts the
 * distance from the anchor, and changeSpeed() moves the anchor so that ticks already passed keep
 * their old timing. The note table changes its count only when a note really changes state, which
 * lets releaseAll() stop early.
 */
#include "midifile/PlayTiming.h"

namespace {

constexpr int kLastChannel = kChannels - 1;

}  // namespace

constexpr double kHair = 1e-6;

int64_t msOfTicks(int64_t ticks, double msPerTick) {
  return static_cast<int64_t>(static_cast<double>(ticks) * msPerTick + (ticks >= 0 ? kHair : -kHair));
}

double msPerTickOfSlider(int value) { return (200.0 - value) / 10.0; }

int channelOfTrack(int track) {
  if (track <= 0) return 0;
  // The mask wraps only because kChannels is a power of two: track 17 gives 16 & 15 = 0.
  return (track - 1) & kLastChannel;
}

void PlaySchedule::start(uint64_t nowMs, double speed) {
  msPerTick = speed;
  anchorMs = nowMs;
  anchorTick = 0;
  tick = 0;
}

uint64_t PlaySchedule::due() const {
  // Truncated towards zero like each single wait, but from the anchor, so
  // the fractions of a millisecond do not add up over a piece.
  return anchorMs + static_cast<uint64_t>(msOfTicks(tick - anchorTick, msPerTick));
}

uint64_t PlaySchedule::advance(int delay) {
  if (delay > 0) tick += delay;
  return due();
}

void PlaySchedule::changeSpeed(double speed, uint64_t dueMs) {
  anchorMs = dueMs;
  // tick already includes the delay given to the last advance(), so due() returns dueMs unchanged
  // right after this.
  anchorTick = tick;
  msPerTick = speed;
}

void SoundingNotes::noteOn(int channel, int note) {
  if (channel < 0 || channel >= kChannels || note < 0 || note >= kNotes) return;
  if (!on[channel][note]) ++count;
  on[channel][note] = 1;
}

void SoundingNotes::noteOff(int channel, int note) {
  if (channel < 0 || channel >= kChannels || note < 0 || note >= kNotes) return;
  if (on[channel][note]) --count;
  on[channel][note] = 0;
}

void SoundingNotes::releaseAll(void (*release)(int note, int velocity, int channel), int velocity) {
  for (int c = 0; c < kChannels && count > 0; ++c)
    for (int n = 0; n < kNotes; ++n)
      if (on[c][n]) {
        on[c][n] = 0;
        --count;
        release(n, velocity, c);
      }
  count = 0;
}
