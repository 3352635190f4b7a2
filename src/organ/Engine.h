// The engine: the sounding of the organ. One step drains every producer's
// requests into the organ actions, reads the key contacts, captures the
// performance and steps the replay, routes the keys through the stops to
// the ranks and drives the relay bus. It runs in every pass of every loop
// (the console's, the recorder screen's) and inside every wait of the main
// thread (delays, flashes, banners, prompts, choosers, boxes, the player):
// whatever the screen shows, a key reaches its pipe as fast as on the idle
// panel and every card keeps its refresh.
//
// Main thread only, but for postRequest, which each producer calls on its
// own thread for its own ring.
#pragma once
#include <cstdint>

#include "organ/Requests.h"

struct Organ;
struct RelayBus;

// What the engine reaches above the organ, filled by app/; null entries do
// nothing.
struct EngineHooks {
  void* context = nullptr;
  // The performance's capture and the replay's step: once a step, after the
  // key contacts and before the routing.
  void (*performance)(void* context, Organ& organ) = nullptr;
  // When the performance step next has work without input (the loop's
  // clock, ms); ~0 when none.
  uint64_t (*performanceDeadlineMs)(void* context) = nullptr;
  // A request beyond the organ's own actions (the recorder, the replay, the
  // tuner).
  void (*beyondOrgan)(void* context, Organ& organ, RequestSource source, const Request& request) = nullptr;
  // What an organ action did with a request that can fail (a stop number
  // the organ lacks, a value out of range), for the producer's report.
  void (*answered)(void* context, RequestSource source, const Request& request, int result) = nullptr;
};

struct Engine {
  // The running cycle's organ and the bus its ranks are on; null between
  // cycles (requests then wait in their rings).
  Organ* organ = nullptr;
  RelayBus* bus = nullptr;
  RequestRing rings[kRequestSources];
  EngineHooks hooks;
  // A step inside a wait that a request's action itself opened (a box) only
  // sounds: the requests and the performance wait for the outer step.
  bool acting = false;
};

// Any thread: the producer's own ring. False when the ring is full (the
// request is dropped; the producer reports it as it can).
bool postRequest(Engine& engine, RequestSource source, const Request& request);
// Whether a request waits (the loop must not sleep).
bool requestsWaiting(const Engine& engine);

// One step of the engine on the attached organ and its bus (none: nothing).
void engineStep(Engine& engine);
// Only the requests, in order, into their actions (the step's first part;
// nothing inside an action's own wait).
void drainRequests(Engine& engine, Organ& organ);
// When the engine next has work without input (ms, the loop's clock): the
// relay refresh, the key contacts' poll, the replay's next event, a
// request waiting.
uint64_t engineDeadlineMs(const Engine& engine, uint64_t nowMs);
// The organ's own part of it: the relay refresh and the key contacts' poll
// (~0 when neither is due).
uint64_t soundingDeadlineMs(const RelayBus& bus, const Organ& organ, uint64_t nowMs);
