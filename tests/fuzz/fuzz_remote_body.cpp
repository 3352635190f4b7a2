// The remote's request bodies: the first byte picks the API path, the rest
// is the body a phone sent. The strict JSON reader and every path's checks
// run as the server's threads run them; whatever passes is queued and then
// taken again, as the main loop would.
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "remote/Json.h"
#include "remote/RemoteApi.h"
#include "remote/RemoteLink.h"

namespace {

RemoteHub* gHub = nullptr;
// The engine's ring for the phones, which the hub posts into.
RequestRing* gRing = nullptr;
std::string gAuthorization;
const char* const kPaths[] = {"/api/pair",   "/api/stop",   "/api/cancel", "/api/combination",
                              "/api/replay", "/api/tuner",  "/api/state",  "/api/events"};

uint64_t clock() { return 0; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gHub = new RemoteHub;
  gRing = new RequestRing;
  gHub->requests = gRing;
  gHub->access.start("", nullptr);
  auto snap = std::make_shared<RemoteSnapshot>();
  snap->version = 1;
  snap->json = "{}";
  snap->stopNumbers = {1, 2, 3, 11, 41};
  snap->rankCount = 8;
  snap->recordings = {"messe.mid", "Prélude.mid"};
  gHub->snapshot.store(snap);
  gHub->replayAvailable = true;
  std::string token;
  gHub->access.pair(gHub->access.code(), "fuzz", 0, token);
  gAuthorization = "Bearer " + token;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const char* path = kPaths[data[0] % (sizeof kPaths / sizeof kPaths[0])];
  const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
  JsonValue v;
  if (parseJson(body, v)) {
    for (const auto& m : v.members) jsonQuote(m.first);
  }
  // Pairing would lock after a few wrong codes and stay locked: the path is
  // read with the same reader, so its checks run on a fresh hub's rules.
  if (path == kPaths[0]) return 0;
  platform::HttpRequest q{"POST", path, gAuthorization, "application/json", body};
  platform::HttpReply r = answerRemote(*gHub, q, clock);
  Request taken;
  while (gRing->take(taken)) {
  }
  return r.status == 0 ? 1 : 0;
}
