// The pulse generator: a light beside the sliders that beats with a period
// and a duty ratio the organist sets, for the T boxes of stops that must
// beat (a tremulant or a drum on the sampler). Phase 0 runs from each period
// start to the threshold, phase 1 from the threshold to the period's end.
#include <cstdint>

#include "gfx/Display.h"
#include "organ/Controls.h"
#include "organ/Organ.h"

namespace {

// Right of the ratio slider (which ends at x 350), level with the bars, clear
// of both sliders and their titles above them.
constexpr int kLightX = 362, kLightY = 449, kLightRadius = 10;

void drawPulseLight(Display& d, uint8_t phase) {
  DrawingIn main(d, kMainWindow);
  d.selectFill(phase ? kGreen : kDarkSlateGrey);
  d.ellipse(kLightX, kLightY, kLightRadius, kLightRadius);
}

}  // namespace

void pulseStep(Organ& o, Display& d, long centiseconds) {
  PulseTiming& t = gPulseTiming;
  t.clock = static_cast<int32_t>(centiseconds);
  // The menu lies over the panel while it is unfolded: the light waits.
  if (o.menuOpen == 1 || !o.pulse) return;
  PulseGenerator& p = *o.pulse;
  if (p.restartPeriod) {
    p.restartPeriod = 0;
    t.start = t.clock;
  }
  const int32_t elapsed = t.clock - t.start;
  if (elapsed > t.threshold) {
    if (elapsed < t.period) {
      p.phase = 1;
    } else {
      p.phase = 0;
      t.start = t.clock;
    }
  }
  if (p.phase != p.drawnPhase) {
    p.drawnPhase = p.phase;
    drawPulseLight(d, p.phase);
  }
}

int64_t pulseDeadlineMs(const Organ& o) {
  if (o.menuOpen == 1 || !o.pulse) return -1;
  const PulseTiming& t = gPulseTiming;
  const int32_t elapsed = t.clock - t.start;
  // Phase 1 begins once the threshold is passed, the next period at its end.
  const int64_t next = elapsed <= t.threshold ? int64_t{t.start} + t.threshold + 1
                       : elapsed < t.period  ? int64_t{t.start} + t.period
                                             : int64_t{t.clock};
  return next * 10;
}

void touchPulseSliders(Organ& o, Display& d, const Press& p) {
  if (!o.pulse) return;
  PulseTiming& t = gPulseTiming;
  PulseGenerator& g = *o.pulse;
  if (touchSlider(d, g.periodSlider, p)) {
    t.period = g.periodSlider.value;
    t.threshold = g.ratioSlider.value * t.period / 100;
  } else if (touchSlider(d, g.ratioSlider, p)) {
    t.threshold = g.ratioSlider.value * t.period / 100;
  }
}
