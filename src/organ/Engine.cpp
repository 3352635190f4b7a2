#include "organ/Engine.h"

#include <algorithm>
#include <cstring>

#include "organ/Actions.h"
#include "organ/Lights.h"
#include "organ/MidiReading.h"
#include "organ/Organ.h"
#include "organ/RelayBus.h"
#include "organ/Routing.h"
#include "platform/LoopWake.h"

namespace {

// While key contacts are read from the port, a key pressed on the console is
// seen within a millisecond, as when the loop polled without rest.
constexpr uint64_t kPortPollMs = 1;
// A wait with nothing due looks again at least this often.
constexpr uint64_t kIdleLookMs = 100;
// How long the board's buttons light when the board asks for their command.
constexpr int kBoardStoreLightMs = 200;
constexpr int kBoardCancelLightMs = 200;
constexpr int kBoardStepLightMs = 20;

// The keys a producer's key requests hold: each its own, so that one never
// lets go of a key another holds.
KeySource keysOf(RequestSource source) {
  return source == kFromRemote ? kKeysRemote : kKeysScript;
}

Stop* stopNumbered(Organ& o, int number, int& block, int& index) { return stopByNumber(o, number, &block, &index); }

void wholeScreen(Organ& o) { o.screenRedrawWanted = 1; }

void boardFault(Organ& o, const Request& q) {
  // The first fault waits for its box; a later one adds nothing.
  if (o.midiFault.kind != kFaultNone) return;
  o.midiFault.kind = static_cast<MidiFault>(q.a);
  o.midiFault.channel = q.b;
  o.midiFault.keyboards = q.c;
}

// One request into its action; what the action answered, for the producer.
int act(Engine& e, Organ& o, RequestSource source, const Request& q) {
  int block = 0, index = 0;
  switch (q.kind) {
    case RequestKind::None: return kActionDone;
    case RequestKind::SetStop: return actionSetStop(o, q.a, q.b != 0);
    case RequestKind::GeneralCancel: actionGeneralCancel(o); return kActionDone;
    case RequestKind::CancelBlock:
      if (q.a < 0 || q.a >= o.blockCount) return kActionOutOfRange;
      actionCancelBlock(o, q.a);
      return kActionDone;
    case RequestKind::Recall: return actionRecall(o, q.a);
    case RequestKind::Select: return actionSelect(o, q.a);
    case RequestKind::Store: return actionStore(o, q.a);
    case RequestKind::Step: actionStep(o, q.a); return kActionDone;
    case RequestKind::Copy: actionCopy(o); return kActionDone;
    case RequestKind::Paste: actionPaste(o); return kActionDone;
    case RequestKind::SetName: {
      char name[kRequestTextSize];
      std::memcpy(name, q.text, sizeof name);
      name[sizeof name - 1] = '\0';
      actionSetName(o, name);
      return kActionDone;
    }
    case RequestKind::Key: return actionKey(o, keysOf(source), q.a, q.b, q.c != 0) ? kActionDone : kActionOutOfRange;
    case RequestKind::Expression: return actionExpression(o, q.a);
    case RequestKind::Tacet: actionTacet(o); return kActionDone;
    case RequestKind::TransposeStep: actionTransposeStep(o, q.a); return kActionDone;
    case RequestKind::SetTransposition: actionSetTransposition(o, q.a); return kActionDone;
    case RequestKind::Envoi: actionEnvoi(o, q.a != 0); return kActionDone;
    case RequestKind::Sensitif: actionSensitif(o); return kActionDone;
    case RequestKind::ProgramStep: actionProgramStep(o, q.a); return kActionDone;
    case RequestKind::NoteOnMode: actionNoteOnMode(o, q.a != 0); return kActionDone;
    case RequestKind::Extension: {
      Stop* s = stopNumbered(o, q.a, block, index);
      if (!s) return kActionNoSuchStop;
      if (q.b < 1 || q.b > s->extCount) return kActionOutOfRange;
      actionToggleExtension(o, *s, q.b);
      return kActionDone;
    }
    case RequestKind::TBox:
      if (!stopNumbered(o, q.a, block, index)) return kActionNoSuchStop;
      actionToggleTBox(o, block, index);
      return kActionDone;

    case RequestKind::BoardStop: applyBoardStop(o, q.a, q.b != 0); return kActionDone;
    case RequestKind::BoardStore:
      actionStore(o);
      lightButton(o, o.enregButton, kBoardStoreLightMs);
      return kActionDone;
    case RequestKind::BoardGeneralCancel:
      actionGeneralCancel(o);
      lightButton(o, o.renvoiButton, kBoardCancelLightMs);
      return kActionDone;
    case RequestKind::BoardNext:
    case RequestKind::BoardPrevious: {
      const bool next = q.kind == RequestKind::BoardNext;
      if (actionStep(o, next ? 1 : -1)) {
        lightButton(o, next ? o.incrButton : o.decrButton, kBoardStepLightMs);
        wholeScreen(o);
      }
      return kActionDone;
    }
    case RequestKind::BoardRecall:
      if (actionRecall(o, q.a) == kActionDone) wholeScreen(o);
      return kActionDone;
    case RequestKind::BoardPreset: applyBoardPreset(o, q.a); return kActionDone;
    case RequestKind::BoardTranspose:
      actionSetTransposition(o, q.a);
      wholeScreen(o);
      return kActionDone;
    case RequestKind::BoardShutdown: o.shutdownRequested = 1; return kActionDone;
    case RequestKind::BoardFault: boardFault(o, q); return kActionDone;

    default:
      if (e.hooks.beyondOrgan) e.hooks.beyondOrgan(e.hooks.context, o, source, q);
      return kActionDone;
  }
}

}  // namespace

void setRequestText(Request& q, const char* text, int length) {
  const int n = length < 0 ? 0 : length < kRequestTextSize - 1 ? length : kRequestTextSize - 1;
  for (int i = 0; i < n; ++i) q.text[i] = text[i];
  q.text[n] = '\0';
}

bool postRequest(Engine& e, RequestSource source, const Request& request) {
  if (source >= kRequestSources) return false;
  return e.rings[source].put(request);
}

bool requestsWaiting(const Engine& e) {
  for (const RequestRing& r : e.rings)
    if (!r.isEmpty()) return true;
  return false;
}

void drainRequests(Engine& e, Organ& o) {
  if (e.acting) return;
  e.acting = true;
  for (int s = 0; s < kRequestSources; ++s) {
    const auto source = static_cast<RequestSource>(s);
    Request q;
    while (e.rings[s].take(q)) {
      const int result = act(e, o, source, q);
      if (e.hooks.answered) e.hooks.answered(e.hooks.context, source, q, result);
    }
  }
  e.acting = false;
}

void engineStep(Engine& e) {
  Organ* organ = e.organ;
  if (!organ) return;
  Organ& o = *organ;
  // Inside a wait that a request's action or the replay opened, only the
  // sounding runs: the requests and the performance wait for the outer step.
  const bool outer = !e.acting;
  drainRequests(e, o);
  // Without a bus (a console with no relay cards wired yet) only the
  // requests and the performance run.
  RelayBus* const bus = e.bus;
  const bool port = bus && relayPortUsable(*bus);
  // What the MIDI thread handled up to here is routed by this step: a wake
  // from now on is input the relay refresh must give way to.
  if (port && (o.outputFlags & kDriveRelayCards)) platform::takeLoopWake();
  if (port && (o.outputFlags & kReadPortInputs)) readPortInputs(*bus, o);
  // The performance sees keys and stops as they stand before they are routed.
  if (outer && e.hooks.performance) {
    e.acting = true;
    e.hooks.performance(e.hooks.context, o);
    e.acting = false;
  }
  if (bus && (o.outputFlags & kDriveRelayCards)) {
    routeKeys(o);
    sendRelayOutputs(*bus, o);
  }
}

uint64_t soundingDeadlineMs(const RelayBus& bus, const Organ& o, uint64_t nowMs) {
  uint64_t deadline = ~uint64_t{0};
  if (!relayPortUsable(bus)) return deadline;
  if (o.outputFlags & kReadPortInputs) deadline = nowMs + kPortPollMs;
  // The first millisecond in which a rank falls due for its refresh.
  const uint64_t refreshUs = nextRelayRefreshUs(bus, o);
  if ((o.outputFlags & kDriveRelayCards) && refreshUs != ~uint64_t{0})
    deadline = std::clamp((refreshUs + 999) / 1000, nowMs, deadline);
  return deadline;
}

uint64_t engineDeadlineMs(const Engine& e, uint64_t nowMs) {
  if (!e.organ) return nowMs + kIdleLookMs;
  uint64_t deadline = e.bus ? soundingDeadlineMs(*e.bus, *e.organ, nowMs) : ~uint64_t{0};
  if (e.hooks.performanceDeadlineMs)
    deadline = std::clamp(e.hooks.performanceDeadlineMs(e.hooks.context), nowMs, deadline);
  // A request waiting is due now, but not inside a wait an action opened:
  // it waits for that action's end, and the wait must not spin meanwhile.
  if (!e.acting && requestsWaiting(e)) deadline = nowMs;
  return std::min(deadline, nowMs + kIdleLookMs);
}
