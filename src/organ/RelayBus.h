// Relay cards and key contacts on the parallel port.
//
// The bus is slow: a port access costs 1 to 3 µs on a console PC, and a rank
// is 112 of them, so writing every rank on every pass would keep the loop on
// the port for milliseconds while a note waits its turn. A pass therefore
// writes first what changed since the cards last got it (only the card
// bytes that changed, 14 accesses each: a note is on its pipe in tens of
// microseconds, however many ranks speak), then refreshes whole ranks,
// oldest first, once they fall due. The refresh gives way between two card
// bytes when input waits (the next pass routes it, writes its bytes first,
// then takes the refresh up where it stopped), except for a rank so old
// that its card must get it now.
#pragma once
#include <cstdint>

#include "platform/Port.h"

struct Organ;

// A rank is refreshed once its card last got it this long ago (early enough
// that refreshes put off by input stay clear of the limit below)...
constexpr uint64_t kRelayRefreshUs = 13000;
// ...and written even when input waits once it is this old, so that every
// card gets its whole state again within 20 ms, its rank's bus time and the
// loop's wake included. A port too slow to write every rank in three
// quarters of the refresh age stretches both (the bus must leave the loop
// some rest): no card can then be refreshed within 20 ms anyway.
constexpr uint64_t kRelayRefreshLimitUs = 18000;
// While key contacts are read from the port, a refresh hands the bus back to
// the next pass's contacts read after this long.
constexpr uint64_t kContactsPollUs = 1000;

// What the bus asks of the loop, filled by app/: the loop's clock in
// microseconds (the virtual clock in scripted runs), and whether input is
// waiting that the next pass must route (a MIDI message, a window event).
// Without them: the steady clock, and no input. Both are handed context.
struct RelayBusHooks {
  void* context = nullptr;
  uint64_t (*nowUs)(void* context) = nullptr;
  bool (*inputWaiting)(void* context) = nullptr;
};

// How long a rank takes on this port, the loop's own work between ranks
// included: the median of the last few whole ranks written (in µs; unknown
// until a rank is written). A port too slow for the organ stretches the
// refresh rather than keep the loop on the bus without a break. A rank that
// took long because the loop lost its core on the way (an interrupt,
// another task) says nothing of the port, and the median leaves it out,
// while it follows a port of another speed within a few ranks.
class RankTime {
 public:
  static constexpr uint64_t kUnknown = ~uint64_t{0};
  void forget() { count_ = next_ = 0; }
  void add(uint64_t us);
  uint64_t us() const;

 private:
  static constexpr int kKept = 7;
  uint64_t recent_[kKept] = {};
  int next_ = 0, count_ = 0;
};

// One relay bus: the parallel port its cards and key contacts hang on, what
// it asks of the loop, and the port's speed as measured so far. Made once by
// the wiring and handed down as the Organ is (main thread only); each output
// rank names the bus it is on (OutputRank::bus). The console has one today.
struct RelayBus {
  uint8_t number = 0;
  platform::Port port;
  RelayBusHooks hooks;
  RankTime rankTime;
};

// Whether the port is open for the relay cards and the key contacts. The
// port is opened at every organ load: this is the one place that says so.
bool relayPortUsable(const RelayBus& bus);

// The port's speed measured so far is forgotten: at each load, the port may
// be another one.
void forgetRelayBusTiming(RelayBus& bus);

// The ranks of this bus only: the changed card bytes first, rank by rank in
// declaration order; then the refresh of the ranks that fall due, oldest
// first, until input waits.
void sendRelayOutputs(RelayBus& bus, Organ& organ);
// When (on the hooks' clock) the next rank of this bus falls due for its
// refresh: 0 while one was never written, ~0 when the bus has no rank.
uint64_t nextRelayRefreshUs(const RelayBus& bus, const Organ& organ);
// Reads the key contacts of the keyboards the organ has on the port
// (keyboards 0 to 2, as many as it has) into the keys the port holds.
void readPortInputs(RelayBus& bus, Organ& organ);
void writeCardByte(RelayBus& bus, Organ& organ, uint8_t address, uint8_t data, uint8_t controlBase);
