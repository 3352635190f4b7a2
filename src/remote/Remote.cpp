// The remote's start, stop and main-loop step. See Remote.h.
#include "remote/Remote.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "organ/Actions.h"
#include "organ/Organ.h"
#include "remote/RemoteApi.h"
#include "remote/RemoteLink.h"
#include "remote/RemoteReplay.h"
#include "remote/RemoteState.h"
#include "remote/RemoteTuner.h"

// startRemote stores complete() in the hub once, so the hooks have to be filled before it runs.
// remoteRequest and remotePass ask complete() again before they call a hook.
RemoteReplayHooks gRemoteReplayHooks;

namespace {

// The recordings' list is read again this often while nothing else changes.
constexpr uint64_t kRecordingsRefreshMs = 5000;

// The handler on the server's threads holds a pointer to hub, so this record must keep its address
// and outlive the server. The other fields are used without a lock and belong to the main loop
// once the server runs.
struct RemoteMain {
  RemoteHub hub;
  platform::HttpServer* server = nullptr;
  std::string url;
  // Main loop only.
  Tuner tuner;
  // seen is the fingerprint of the state last published; now is refilled by each pass and swapped
  // in when a snapshot goes out.
  std::vector<uint8_t> seen, now;
  std::vector<std::string> recordings;
  uint64_t recordingsRead = 0;
  bool recordingsKnown = false;
  uint64_t version = 0;
  uint64_t codeChangesShown = 0;
  uint64_t pairingsSeen = 0;
  uint64_t organ = 0;  // the serial of the organ served
};

RemoteMain* gRemote = nullptr;

uint64_t steadyMs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// A new organ: what the tuner held belonged to the old one.
void followOrgan(RemoteMain& r, const Organ& o) {
  // Both remoteRequest and remotePass come through here first, so a stale hold is dropped before
  // either uses the tuner. It is dropped without tunerRelease, which would act on the new organ.
  // With seen empty, the next fingerprint that holds anything differs and remotePass publishes.
  if (r.organ == o.serial) return;
  r.organ = o.serial;
  r.tuner = Tuner{};
  r.seen.clear();
}

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a RemoteCommand is added. A value outside the enum ends as None, on which remoteRequest does
// nothing.
RequestKind engineKind(RemoteCommand c) {
  switch (c) {
    case RemoteCommand::SetStop: return RequestKind::SetStop;
    case RemoteCommand::GeneralCancel: return RequestKind::GeneralCancel;
    case RemoteCommand::StepCombination: return RequestKind::Step;
    case RemoteCommand::Recall: return RequestKind::Recall;
    case RemoteCommand::ReplayPlay: return RequestKind::ReplayPlay;
    case RemoteCommand::ReplayPause: return RequestKind::ReplayPause;
    case RemoteCommand::ReplayResume: return RequestKind::ReplayResume;
    case RemoteCommand::ReplayStop: return RequestKind::ReplayStop;
    case RemoteCommand::ReplayTempo: return RequestKind::ReplayTempo;
    case RemoteCommand::TunerHold: return RequestKind::TunerHold;
    case RemoteCommand::TunerRelease: return RequestKind::TunerRelease;
    case RemoteCommand::TunerStep: return RequestKind::TunerStep;
    case RemoteCommand::TunerAuto: return RequestKind::TunerAuto;
    case RemoteCommand::TunerHeartbeat: return RequestKind::TunerHeartbeat;
  }
  return RequestKind::None;
}

}  // namespace

void remoteRequest(Organ& o, const Request& q, uint64_t now) {
  if (!gRemote) return;
  RemoteMain& r = *gRemote;
  followOrgan(r, o);
  const RemoteReplayHooks& replay = gRemoteReplayHooks;
  switch (q.kind) {
    case RequestKind::ReplayPlay:
      // The length is bounded by the field because a text that fills it entirely has no
      // terminating zero.
      if (replay.complete()) replay.play(o, std::string(q.text, strnlen(q.text, sizeof q.text)));
      break;
    case RequestKind::ReplayPause:
      if (replay.complete()) replay.pause(o);
      break;
    case RequestKind::ReplayResume:
      if (replay.complete()) replay.resume(o);
      break;
    case RequestKind::ReplayStop:
      if (replay.complete()) replay.stop(o);
      break;
    case RequestKind::ReplayTempo:
      if (replay.complete()) replay.tempo(o, q.a);
      break;
    case RequestKind::TunerHold:
      tunerHold(o, r.tuner, q.a, q.b, now);
      break;
    case RequestKind::TunerRelease:
      tunerRelease(o, r.tuner);
      break;
    case RequestKind::TunerStep:
      tunerStep(o, r.tuner, q.a, now);
      break;
    case RequestKind::TunerAuto:
      tunerAuto(r.tuner, q.a, now);
      break;
    // TunerHeartbeat has no case of its own: it passes through here to the range test below. That
    // test needs the tuner kinds to stand together in RequestKind, from TunerHold to
    // TunerHeartbeat.
    default:
      break;
  }
  // Every tuner request tells the console the phone is still there.
  if (q.kind >= RequestKind::TunerHold && q.kind <= RequestKind::TunerHeartbeat) tunerHeartbeat(r.tuner, now);
}

// The request is built before the mutex is taken, so posting threads queue only for the put
// itself. False means that there is no ring or that the ring did not take the request.
bool RemoteHub::post(const RemoteRequest& request) {
  Request q;
  q.kind = engineKind(request.command);
  q.a = request.a;
  q.b = request.b;
  // The whole source field is copied, ended or not; this check keeps the copy inside q.text.
  static_assert(sizeof q.text >= sizeof request.text);
  std::memcpy(q.text, request.text, sizeof request.text);
  std::lock_guard<std::mutex> g(writers);
  return requests && requests->put(q);
}

// The last colon separates the port, so "hall:8080" gives "hall" and 8080, and a bracketed address
// may hold colons itself. address and port are written only once everything has passed, so a
// refusal leaves them as they were.
bool parseRemoteAddress(const std::string& text, std::string& address, int& port) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return false;
  std::string host = text.substr(0, colon);
  if (host.front() == '[') {
    // Three characters at least: "[]" would leave an empty address.
    if (host.size() < 3 || host.back() != ']') return false;
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string::npos) {
    return false;  // an IPv6 address goes in brackets
  }
  const std::string digits = text.substr(colon + 1);
  // Five digits at most keep strtol far from overflow, and digits alone shut out signs and blanks.
  // "99999" still passes here and is refused by the range test below.
  if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  const long p = std::strtol(digits.c_str(), nullptr, 10);
  if (p < 0 || p > 65535) return false;
  address = host;
  port = static_cast<int>(p);
  return true;
}

// Everything the handler reads is set before startHttpServer, since a request may arrive as soon
// as it listens. Until the release into gRemote the unique_ptr owns the record, so a failed start
// frees it and leaves the remote off. When the remote already runs, the new settings are ignored.
bool startRemote(const RemoteSettings& settings, std::string* why) {
  if (gRemote) return true;
  auto r = std::make_unique<RemoteMain>();
  std::string reason;
  if (!r->hub.access.start(settings.tokenFile, &reason)) {
    if (why) *why = "télécommande : " + reason;
    return false;
  }
  r->hub.requests = settings.requests;
  r->hub.replayAvailable.store(gRemoteReplayHooks.complete(), std::memory_order_release);
  platform::HttpServerSettings http;
  http.address = settings.address;
  http.port = settings.port;
  http.pageDir = settings.pageDir;
  http.maxBody = 4096;
  // Four phones following the events, and room beside them for requests.
  http.threads = kMaxEventStreams + 4;
  // The handler takes this plain pointer rather than r, which is emptied by the release below; the
  // hub itself does not move.
  RemoteHub* hub = &r->hub;
  r->server = platform::startHttpServer(
      http, [hub](const platform::HttpRequest& q) { return answerRemote(*hub, q, steadyMs); }, &reason);
  if (!r->server) {
    if (why) *why = "télécommande : " + reason;
    return false;
  }
  // Asked of the server, because a configured port of 0 lets the system choose one.
  const int port = platform::httpServerPort(r->server);
  // parseRemoteAddress took the brackets off an IPv6 address; a URL needs them again before the
  // port.
  const bool v6 = settings.address.find(':') != std::string::npos;
  r->url = "http://" + (v6 ? "[" + settings.address + "]" : settings.address) + ":" + std::to_string(port) + "/";
  gRemote = r.release();
  return true;
}

void stopRemote() {
  if (!gRemote) return;
  // The order matters: the flag goes up first so that handlers can see the stop, then the server
  // stops, and only then is the hub its handler points to deleted.
  gRemote->hub.stopping.store(true, std::memory_order_release);
  platform::stopHttpServer(gRemote->server);
  delete gRemote;
  gRemote = nullptr;
}

bool remoteRunning() { return gRemote != nullptr; }
int remotePort() { return gRemote ? platform::httpServerPort(gRemote->server) : 0; }
std::string remoteUrl() { return gRemote ? gRemote->url : std::string(); }
// Only valid while remoteRunning() is true: there is no record to refer to otherwise.
RemoteAccess& remoteAccess() { return gRemote->hub.access; }

bool remotePass(Organ& o, uint64_t nowMs) {
  if (!gRemote) return false;
  RemoteMain& r = *gRemote;
  followOrgan(r, o);
  // A phone just paired: whatever another phone held lets go.
  const uint64_t pairings = r.hub.access.pairings();
  if (pairings != r.pairingsSeen) {
    r.pairingsSeen = pairings;
    if (r.tuner.rank >= 0) tunerRelease(o, r.tuner);
  }
  tunerTick(o, r.tuner, nowMs);

  RemoteReplayStatus replayStatus;
  const RemoteReplayStatus* replay = nullptr;
  if (gRemoteReplayHooks.complete()) {
    replayStatus = gRemoteReplayHooks.status(o);
    replay = &replayStatus;
  }
  // Taken after tunerTick, so a hold that changes in this pass is published in the same pass.
  remoteFingerprint(o, r.tuner, replay, r.now);
  bool changed = r.now != r.seen;
  // With the last read at 12000, the list is read again from 17000 on. Between reads, snapshots
  // reuse the stored list.
  if (replay && (!r.recordingsKnown || nowMs - r.recordingsRead >= kRecordingsRefreshMs)) {
    std::vector<std::string> list = gRemoteReplayHooks.list(o);
    r.recordingsRead = nowMs;
    // The first read counts as a change even when the list is empty.
    changed |= !r.recordingsKnown || list != r.recordings;
    r.recordings = std::move(list);
    r.recordingsKnown = true;
  }
  if (changed || !r.hub.snapshot.load()) {
    std::swap(r.seen, r.now);
    // A fresh object each time: a thread still answering from the previous snapshot keeps it whole
    // through its own shared pointer.
    auto snap = std::make_shared<RemoteSnapshot>();
    snap->version = ++r.version;
    buildRemoteSnapshot(o, r.tuner, replay, r.recordings, r.hub.access.phoneCount(), *snap);
    r.hub.snapshot.store(std::move(snap));
  }
  const uint64_t codes = r.hub.access.codeChanges();
  // Only the latest count is compared, so a code that changed twice between passes, from 3 to 5,
  // is reported once.
  if (codes == r.codeChangesShown) return false;
  r.codeChangesShown = codes;
  return true;
}
