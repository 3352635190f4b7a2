/*
 * Turns one HTTP request from a phone into a reply, on the server thread that received it.
 * answerRemote checks the token, the method and the body, then hands the body to one handler per
 * address. A handler checks the fields, and where needed the names and numbers against the last
 * published snapshot, then passes a RemoteRequest to queue, which posts it and wakes the main
 * loop. Replies therefore confirm that a command was queued, not that it was carried out; its
 * effect comes back through a later snapshot. The state is read from that same snapshot, either
 * once or as an event stream.
 */
#include "remote/RemoteApi.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "organ/ReplayTempo.h"
#include "platform/LoopWake.h"
#include "platform/Text.h"
#include "remote/Json.h"
#include "remote/RemoteLink.h"
#include "remote/RemoteReplay.h"
#include "remote/RemoteTuner.h"

using platform::HttpReply;
using platform::HttpRequest;

namespace {

// The 400 text in combination spells this limit out as 0..999, so the two must change together.
constexpr int kCombinationLast = 999;
constexpr int kTunerStepMax = 12;

HttpReply reply(int status, const std::string& json) {
  HttpReply r;
  r.status = status;
  r.body = json;
  return r;
}

// The reason goes through jsonQuote because several reasons contain quotation marks, and one
// repeats the phone's own action text; pasted in raw they would break the JSON.
HttpReply error(int status, const std::string& frenchReason) {
  return reply(status, "{\"error\":" + jsonQuote(frenchReason) + "}");
}

HttpReply ok() { return reply(200, "{\"ok\":true}"); }

bool isJson(const std::string& contentType) {
  // Parameters are cut off first, so "application/json; charset=utf-8" passes. Without a semicolon
  // find gives npos and the whole value is compared.
  const std::string type = contentType.substr(0, contentType.find(';'));
  return type == "application/json";
}

// A request body: one JSON object. An empty body counts as {} for the
// requests that need nothing more.
bool readBody(const HttpRequest& req, JsonValue& body, std::string& why) {
  if (req.body.empty()) {
    body = JsonValue{};
    body.kind = JsonValue::Object;
    return true;
  }
  if (!parseJson(req.body, body, &why)) return false;
  // The handlers look fields up by name and count members, so an array, a string or a number at
  // the top level stops here.
  if (body.kind != JsonValue::Object) {
    why = "an object is expected";
    return false;
  }
  return true;
}

HttpReply queue(RemoteHub& hub, const RemoteRequest& r) {
  if (!hub.post(r)) return error(503, "la console est occupée, réessayez");
  // Woken only after the post: the other way round, the loop could look at the ring before the
  // request is in it and go back to waiting.
  platform::wakeMainLoop();
  return ok();
}

// Says nothing about missing keys: an empty object passes. Callers check the fields they need with
// find and use this to refuse the extra ones.
bool onlyKeys(const JsonValue& body, std::initializer_list<const char*> keys) {
  return std::all_of(body.members.begin(), body.members.end(), [&](const auto& m) {
    return std::any_of(keys.begin(), keys.end(), [&](const char* k) { return m.first == k; });
  });
}

HttpReply pair(RemoteHub& hub, const JsonValue& body, RemoteClock clock) {
  const JsonValue* code = body.find("code");
  const JsonValue* name = body.find("name");
  // The name may be left out, and an empty one is then passed on, but a name that is present must
  // be a string.
  if (!code || code->kind != JsonValue::String || (name && name->kind != JsonValue::String) ||
      !onlyKeys(body, {"code", "name"}))
    return error(400, "attendu : {\"code\": \"NNNNNN\", \"name\": \"…\"}");
  std::string token;
  switch (hub.access.pair(code->text, name ? name->text : std::string(), clock(), token)) {
    case PairResult::Paired:
      // Pairing goes through no ring, so the main loop is woken here to notice that pairings() has
      // moved.
      platform::wakeMainLoop();
      return reply(200, "{\"token\":" + jsonQuote(token) + "}");
    case PairResult::WrongCode:
      return error(403, "code faux");
    case PairResult::Locked:
      return error(429, "trop d'essais : attendez une minute et lisez le nouveau code");
    default:
      return error(500, "la console n'a pas pu créer de jeton");
  }
}

// The returned pointer keeps its snapshot alive while a handler reads it, even if the main loop
// publishes another meanwhile. It is null until the first one is published, so callers test it.
std::shared_ptr<const RemoteSnapshot> current(RemoteHub& hub) {
  auto s = hub.snapshot.load();
  return s;
}

HttpReply stop(RemoteHub& hub, const JsonValue& body) {
  int number = 0;
  const JsonValue* n = body.find("number");
  const JsonValue* d = body.find("drawn");
  if (!n || !n->asInt(0, 1000000, number) || !d || d->kind != JsonValue::Bool || !onlyKeys(body, {"number", "drawn"}))
    return error(400, "attendu : {\"number\": N, \"drawn\": true|false}");
  // The range above is only a coarse bound; the number must also be in the published list, so an
  // unknown stop gets its 404 at once instead of a place in the ring.
  auto snap = current(hub);
  if (!snap || std::find(snap->stopNumbers.begin(), snap->stopNumbers.end(), number) == snap->stopNumbers.end())
    return error(404, "l'orgue n'a pas de jeu numéro " + std::to_string(number));
  RemoteRequest r;
  r.command = RemoteCommand::SetStop;
  r.a = number;
  r.b = d->boolean ? 1 : 0;
  return queue(hub, r);
}

HttpReply combination(RemoteHub& hub, const JsonValue& body) {
  RemoteRequest r;
  int v = 0;
  const JsonValue* step = body.find("step");
  const JsonValue* recall = body.find("recall");
  // Exactly one member is allowed, so step and recall together are refused. A step of 0 is refused
  // too, while recall 0 is a valid combination.
  if (body.members.size() == 1 && step && step->asInt(-1, 1, v) && v != 0) {
    r.command = RemoteCommand::StepCombination;
  } else if (body.members.size() == 1 && recall && recall->asInt(0, kCombinationLast, v)) {
    r.command = RemoteCommand::Recall;
  } else {
    return error(400, "attendu : {\"step\": 1|-1} ou {\"recall\": 0..999}");
  }
  r.a = v;
  return queue(hub, r);
}

HttpReply replay(RemoteHub& hub, const JsonValue& body) {
  if (!hub.replayAvailable.load(std::memory_order_acquire))
    return error(503, "la relecture n'est pas disponible sur cette console");
  const JsonValue* action = body.find("action");
  if (!action || action->kind != JsonValue::String)
    return error(400, "attendu : {\"action\": \"play\"|\"pause\"|\"resume\"|\"stop\"|\"tempo\", …}");
  const std::string& a = action->text;
  RemoteRequest r;
  if (a == "play") {
    const JsonValue* file = body.find("file");
    // The length is in bytes and leaves room for the terminator: with a text field of 128, a name
    // of 127 bytes fits and one of 128 is refused rather than cut into a different name.
    if (!file || file->kind != JsonValue::String || !onlyKeys(body, {"action", "file"}) ||
        file->text.size() >= kRemoteTextSize)
      return error(400, "attendu : {\"action\": \"play\", \"file\": \"nom\"}");
    auto snap = current(hub);
    if (!snap || std::find(snap->recordings.begin(), snap->recordings.end(), file->text) == snap->recordings.end())
      return error(404, "pas d'enregistrement de ce nom");
    r.command = RemoteCommand::ReplayPlay;
    platform::copyBounded(r.text, file->text);
  } else if (a == "tempo") {
    int percent = 0;
    const JsonValue* p = body.find("percent");
    if (!p || !p->asInt(kReplayTempoMin, kReplayTempoMax, percent) || !onlyKeys(body, {"action", "percent"}))
      return error(400, "attendu : {\"action\": \"tempo\", \"percent\": " + std::to_string(kReplayTempoMin) + ".." +
                            std::to_string(kReplayTempoMax) + "}");
    r.command = RemoteCommand::ReplayTempo;
    r.a = percent;
  } else if (body.members.size() != 1) {
    // Play and tempo have been dealt with above, so what remains must consist of the action alone.
    return error(400, "cette action ne prend pas d'autre champ");
  } else if (a == "pause") {
    r.command = RemoteCommand::ReplayPause;
  } else if (a == "resume") {
    r.command = RemoteCommand::ReplayResume;
  } else if (a == "stop") {
    r.command = RemoteCommand::ReplayStop;
  } else {
    return error(400, "action inconnue : " + a);
  }
  return queue(hub, r);
}

HttpReply tuner(RemoteHub& hub, const JsonValue& body) {
  RemoteRequest r;
  int v = 0, key = 0;
  const JsonValue* rank = body.find("rank");
  const JsonValue* k = body.find("key");
  const JsonValue* release = body.find("release");
  const JsonValue* step = body.find("step");
  const JsonValue* octave = body.find("octave");
  const JsonValue* autoStep = body.find("auto");
  const JsonValue* beat = body.find("heartbeat");
  // Each form below demands an exact count, so a known field accompanied by an unknown one falls
  // through to the 400.
  const size_t n = body.members.size();
  if (n == 2 && rank && k && rank->asInt(0, 1000000, v) && k->asInt(kTunerLowestNote, kTunerHighestNote, key)) {
    auto snap = current(hub);
    // Ranks count from 0: with rankCount 12, rank 11 is accepted and rank 12 gets the 404.
    if (!snap || v >= snap->rankCount) return error(404, "l'orgue n'a pas de rang " + std::to_string(v));
    r.command = RemoteCommand::TunerHold;
    r.a = v;
    // The key is a MIDI note from 36 to 99, not an index from 0.
    r.b = key;
  } else if (n == 1 && release && release->kind == JsonValue::Bool && release->boolean) {
    r.command = RemoteCommand::TunerRelease;
  } else if (n == 1 && step && step->asInt(-kTunerStepMax, kTunerStepMax, v) && v != 0) {
    r.command = RemoteCommand::TunerStep;
    r.a = v;
  } else if (n == 1 && octave && octave->asInt(-1, 1, v) && v != 0) {
    r.command = RemoteCommand::TunerStep;
    // An octave is sent as an ordinary step in semitones: -1 becomes -12.
    r.a = 12 * v;
  } else if (n == 1 && autoStep && autoStep->asInt(0, kTunerAutoMaxSeconds, v)) {
    // Zero is accepted here, unlike in the steps, because it is how the phone stops the automatic
    // walk.
    r.command = RemoteCommand::TunerAuto;
    r.a = v;
  } else if (n == 1 && beat && beat->kind == JsonValue::Bool && beat->boolean) {
    r.command = RemoteCommand::TunerHeartbeat;
  } else {
    return error(400,
                 "attendu : {\"rank\": R, \"key\": 36..99}, {\"release\": true}, {\"step\": ±1}, "
                 "{\"octave\": ±1}, {\"auto\": secondes} ou {\"heartbeat\": true}");
  }
  return queue(hub, r);
}

// The state again whenever it changes, and a comment line now and then so
// that a phone (and any box on the way) keeps the connection.
HttpReply events(RemoteHub& hub) {
  // The place is taken before it is judged, so two phones arriving together cannot both get the
  // last one. fetch_add returns the earlier count: with 4 streams open it gives 4, and the refused
  // request takes its own increment back.
  if (hub.openStreams.fetch_add(1, std::memory_order_acq_rel) >= kMaxEventStreams) {
    hub.openStreams.fetch_sub(1, std::memory_order_acq_rel);
    return error(503, "trop de téléphones suivent la console");
  }
  struct Follow {
    RemoteHub* hub = nullptr;
    // No version sent yet: the all-ones start differs from ordinary version numbers, so a new
    // stream gets the current state at its first look.
    uint64_t sent = ~uint64_t{0};
    int quietMs = 0;
    // Gives the place back when the stream's callback is destroyed, however the connection ended.
    ~Follow() {
      if (hub) hub->openStreams.fetch_sub(1, std::memory_order_acq_rel);
    }
  };
  // Shared, so that copies of the callback use one Follow and the place is given back once, not
  // once per copy.
  auto follow = std::make_shared<Follow>();
  follow->hub = &hub;
  HttpReply r;
  // Exactly this type: the HTTP library compresses any other text, and a
  // compressed stream would sit in the compressor instead of going out.
  // Events are UTF-8 by definition.
  r.contentType = "text/event-stream";
  r.stream = [follow](std::string& out) {
    RemoteHub& h = *follow->hub;
    // Looked at on each call, so a stream notices the stop after about one poll interval at most.
    if (h.stopping.load(std::memory_order_acquire)) return false;
    auto snap = h.snapshot.load();
    // Versions published between two looks are skipped: after 5, if 6 and 7 have come, only 7 goes
    // out. Nothing is lost, since each snapshot holds the whole state.
    if (snap && snap->version != follow->sent) {
      follow->sent = snap->version;
      follow->quietMs = 0;
      // The JSON must stay on one line, as a line break would end the data field; the blank line
      // closes the event.
      out = "event: state\ndata: " + snap->json + "\n\n";
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kEventPollMs));
    // Counts the sleeps rather than reading a clock: 1500 quiet polls of 10 ms make the 15000, so
    // the real interval is slightly longer.
    follow->quietMs += kEventPollMs;
    if (follow->quietMs >= kEventKeepAliveMs) {
      follow->quietMs = 0;
      out = ": en attente\n\n";
    }
    return true;
  };
  return r;
}

}  // namespace

// The order of the checks decides the answer: without a token even an unknown address gives 401,
// and a POST with a bad body gives 415 or 400 before its address is looked at.
HttpReply answerRemote(RemoteHub& hub, const HttpRequest& req, RemoteClock clock) {
  const std::string& path = req.path;
  const bool get = req.method == "GET" || req.method == "HEAD";
  const bool post = req.method == "POST";
  const bool pairing = path == "/api/pair";
  // Only pairing is open to a phone without a token.
  if (!pairing && !hub.access.authorised(req.authorization)) return error(401, "téléphone non appairé");
  if (!get && !post) return error(405, "méthode refusée");
  // A JSON type on every POST: a page of another site cannot send one
  // without asking first, and the console never says yes.
  JsonValue body;
  if (post) {
    if (!isJson(req.contentType)) return error(415, "le corps doit être du JSON (application/json)");
    std::string why;
    if (!readBody(req, body, why)) return error(400, "JSON refusé : " + why);
  }
  if (pairing) {
    if (!post) return error(405, "méthode refusée");
    return pair(hub, body, clock);
  }
  if (path == "/api/state" && get) {
    auto snap = current(hub);
    if (!snap) return error(503, "la console démarre");
    return reply(200, snap->json);
  }
  if (path == "/api/events" && get) return events(hub);
  if (!post) {
    // Lets a GET on a command's address answer 405 instead of 404. A new POST address must be
    // added here as well as to the chain below.
    static const char* const kPosts[] = {"/api/stop", "/api/cancel", "/api/combination", "/api/replay", "/api/tuner"};
    for (const char* p : kPosts)
      if (path == p) return error(405, "méthode refusée");
    if (path == "/api/state" || path == "/api/events") return error(405, "méthode refusée");
    return error(404, "pas de telle adresse");
  }
  if (path == "/api/stop") return stop(hub, body);
  if (path == "/api/cancel") {
    // A body left empty has become {} in readBody and passes, though the JSON content type is
    // still required.
    if (!body.members.empty()) return error(400, "attendu : {}");
    RemoteRequest r;
    r.command = RemoteCommand::GeneralCancel;
    return queue(hub, r);
  }
  if (path == "/api/combination") return combination(hub, body);
  if (path == "/api/replay") return replay(hub, body);
  if (path == "/api/tuner") return tuner(hub, body);
  // Only a POST gets this far, and these two addresses can only be read.
  if (path == "/api/state" || path == "/api/events") return error(405, "méthode refusée");
  return error(404, "pas de telle adresse");
}
