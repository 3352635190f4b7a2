// When an idle main loop must run its next pass without any input: while the
// key contacts are read from the port it polls them every millisecond, the
// relay cards get their full state at least every 10 ms, the pulse light
// changes on time, and otherwise the MIDI devices are checked now and then.
#include <gtest/gtest.h>

#include "app/Console.h"
#include "organ/Organ.h"
#include "organ/RelayBus.h"

namespace {

constexpr uint64_t kNow = 5005;

TEST(MainLoop, IdleDeadlineFollowsThePortTheCardsAndThePulse) {
  Organ o;
  struct Case {
    uint8_t outputFlags;
    bool portUnavailable;
    uint64_t after;
  } cases[] = {
      {0, false, 100},  // nothing due: the device check only
      {1, false, 10},   // relay cards: refreshed every 10 ms
      {2, false, 1},    // key contacts: polled every millisecond
      {3, false, 1},
      {4, false, 100},  // the controller source is written at load, nothing runs
      {3, true, 100},   // no port: neither
  };
  for (const Case& c : cases) {
    o.outputFlags = c.outputFlags;
    gPortUnavailable = c.portUnavailable;
    EXPECT_EQ(loopDeadline(o, kNow), kNow + c.after) << int{c.outputFlags} << " " << c.portUnavailable;
  }
  gPortUnavailable = false;

  // The pulse: a period of 50 cs with its threshold at 30, the period begun
  // at 470 cs. At 500 cs (elapsed 30) the light turns on at 501 cs; at
  // 501 cs it turns off when the period ends, at 520 cs.
  o.outputFlags = 0;
  o.pulse = std::make_unique<PulseGenerator>();
  gPulseTiming = PulseTiming{50, 30, 470, 500};
  EXPECT_EQ(loopDeadline(o, kNow), 5010u);
  gPulseTiming.clock = 501;
  EXPECT_EQ(loopDeadline(o, 5015), 5115u);  // the device check comes first
  o.outputFlags = 1;
  EXPECT_EQ(loopDeadline(o, 5015), 5025u);
  gPulseTiming.clock = 519;
  EXPECT_EQ(loopDeadline(o, 5195), 5200u);
  // A change already due does not move the deadline into the past.
  gPulseTiming.clock = 530;
  EXPECT_EQ(loopDeadline(o, 5305), 5305u);
  // The light waits while the menu lies over the panel.
  o.menuOpen = 1;
  o.outputFlags = 0;
  EXPECT_EQ(loopDeadline(o, kNow), kNow + 100);
}

}  // namespace
