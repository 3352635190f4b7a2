// The player's clock and what it leaves sounding. Each entry's send time is
// measured from the start of playback (or from the last change of speed),
// never from the previous send, so the time spent drawing and sending does
// not slow the piece down. The channel of a note comes from its track.
#pragma once
#include <cstdint>

// Milliseconds of waiting per tick of delta time when the player starts.
constexpr double kStartMsPerTick = 10.0;

// Milliseconds of `ticks` at a speed, truncated towards zero. The speeds are
// tenths of a millisecond that a double holds only nearly (19.9 is
// 19.899999...): a hair is added so that 100 ticks at 19.9 are 1990 ms.
int64_t msOfTicks(int64_t ticks, double msPerTick);

// The speed slider's value v (1 .. 99 from a touch) gives 20 - v / 10 ms per tick.
double msPerTickOfSlider(int value);

// Track t of a format 1 file plays on channel t - 1, so tracks 1 to 16 reach
// channels 0 to 15. Track 0 (all the notes of a format 0 file) plays on
// channel 0, and tracks above 16 wrap round onto channels 0 to 15: no note
// ever goes out with a channel outside the status byte's four bits.
int channelOfTrack(int track);

struct PlaySchedule {
  double msPerTick = kStartMsPerTick;
  uint64_t anchorMs = 0;    // clock time of anchorTick
  int64_t anchorTick = 0;   // ticks of play-list time at the anchor
  int64_t tick = 0;         // play-list time of the next entry

  void start(uint64_t nowMs, double speed);
  // Moves past an entry followed by `delay` ticks; returns the clock time the
  // next entry is due.
  uint64_t advance(int delay);
  // The time the next entry is due, at the speed in force.
  uint64_t due() const;
  // A new speed from the next entry on, which is due at dueMs.
  void changeSpeed(double speed, uint64_t dueMs);
};

constexpr int kChannels = 16;
constexpr int kNotes = 128;

// Notes sent on and not yet off, so that a stopped or broken-off piece
// leaves no note sounding on the sampler.
struct SoundingNotes {
  uint8_t on[kChannels][kNotes] = {};
  int count = 0;

  void noteOn(int channel, int note);
  void noteOff(int channel, int note);
  // Calls release(note, velocity, channel) for every sounding note and
  // forgets them.
  void releaseAll(void (*release)(int note, int velocity, int channel), int velocity);
};
