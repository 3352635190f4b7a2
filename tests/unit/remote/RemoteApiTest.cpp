// The API as the server's threads answer it, without a socket: every path
// but pairing refuses a request without a token, bad bodies change nothing,
// good ones are queued for the main loop whole.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

#include "organ/ReplayTempo.h"
#include "remote/RemoteApi.h"
#include "remote/RemoteLink.h"

namespace {

// Milliseconds, moved by hand: time stands still unless a test changes this, so the pairing window
// can be checked without waiting.
uint64_t gNow = 0;
uint64_t clock() { return gNow; }

// GoogleTest builds a new fixture for each test, so the hub, the queue, the paired phone and the
// count of wrong codes do not carry over; gNow does.
struct Api : ::testing::Test {
  RemoteHub hub;
  std::unique_ptr<RequestRing> ring = std::make_unique<RequestRing>();
  std::string token;

  Api() {
    // The hub gets a plain pointer and the fixture keeps ownership, so the ring must stay in place
    // while requests are answered.
    hub.requests = ring.get();
    hub.access.start("", nullptr);
    auto snap = std::make_shared<RemoteSnapshot>();
    snap->version = 1;
    snap->json = "{\"version\":1}";
    // These lists decide what the requests below may name: stop 11 is accepted and 99 is not,
    // ranks run from 0 to 3, and messe.mid is the one recording that can be played.
    snap->stopNumbers = {1, 2, 11};
    snap->rankCount = 4;
    snap->recordings = {"messe.mid"};
    hub.snapshot.store(snap);
    platform::HttpRequest pair{"POST", "/api/pair", "", "application/json",
                               "{\"code\":\"" + hub.access.code() + "\",\"name\":\"t\"}"};
    const platform::HttpReply r = answerRemote(hub, pair, clock);
    // Cuts the token out by position: ten characters of JSON come before its 64 hexadecimal
    // digits. A change in the layout of the pairing reply would spoil the token and with it the
    // authorised calls.
    token = r.body.substr(10, 64);
  }

  // Answers in the calling thread, so a test can look at the queue as soon as this returns. With
  // authorised false the authorisation field is left empty.
  platform::HttpReply call(const std::string& method, const std::string& path, const std::string& body = "",
                           bool authorised = true, const std::string& type = "application/json") {
    platform::HttpRequest q{method, path, authorised ? "Bearer " + token : "", type, body};
    return answerRemote(hub, q, clock);
  }
  int queued() const { return static_cast<int>(ring->count()); }
};

TEST_F(Api, EveryPathButPairingNeedsTheToken) {
  // Stops here if the constructor's pairing failed, since the 401 answers below would then prove
  // little.
  ASSERT_EQ(hub.access.phoneCount(), 1);
  // Unknown paths are in the list on purpose: without a token they answer 401, not 404, so the
  // token check comes before the path and method checks.
  const char* paths[] = {"/api/state", "/api/events", "/api/stop", "/api/cancel", "/api/combination",
                         "/api/replay", "/api/tuner", "/api/unknown", "/api/"};
  for (const char* p : paths) {
    EXPECT_EQ(call("GET", p, "", false).status, 401) << p;
    EXPECT_EQ(call("POST", p, "{}", false).status, 401) << p;
    platform::HttpRequest wrong{"GET", p, "Bearer " + std::string(64, '0'), "", ""};
    EXPECT_EQ(answerRemote(hub, wrong, clock).status, 401) << p;
  }
  EXPECT_EQ(call("GET", "/api/state").status, 200);
  EXPECT_EQ(call("GET", "/api/state").body, "{\"version\":1}");
  EXPECT_EQ(queued(), 0);
}

TEST_F(Api, BadRequestsAreRefusedAndQueueNothing) {
  // The status tells the kind of refusal: 400 for a body that is malformed, incomplete, has extra
  // fields or is out of range, 404 for a well-formed request naming an unknown stop, rank or path,
  // 405 for a wrong method. Rank 4 gets 404 because the snapshot has four ranks, counted from 0.
  struct Case {
    const char* method;
    const char* path;
    const char* body;
    int status;
  } cases[] = {
      {"POST", "/api/stop", "{\"number\":1,\"drawn\":tru}", 400},
      {"POST", "/api/stop", "[1,true]", 400},
      {"POST", "/api/stop", "{\"number\":\"1\",\"drawn\":true}", 400},
      {"POST", "/api/stop", "{\"number\":1}", 400},
      {"POST", "/api/stop", "{\"number\":1,\"drawn\":true,\"extra\":0}", 400},
      {"POST", "/api/stop", "{\"number\":99,\"drawn\":true}", 404},
      {"POST", "/api/cancel", "{\"all\":true}", 400},
      {"POST", "/api/combination", "{\"step\":2}", 400},
      {"POST", "/api/combination", "{\"recall\":1000}", 400},
      {"POST", "/api/combination", "{\"step\":1,\"recall\":3}", 400},
      {"POST", "/api/tuner", "{\"rank\":4,\"key\":60}", 404},
      {"POST", "/api/tuner", "{\"rank\":0,\"key\":35}", 400},
      {"POST", "/api/tuner", "{\"release\":false}", 400},
      {"POST", "/api/tuner", "{\"auto\":-1}", 400},
      {"GET", "/api/stop", "", 405},
      {"POST", "/api/state", "{}", 405},
      {"DELETE", "/api/state", "", 405},
      {"POST", "/api/nothing", "{}", 404},
  };
  for (const Case& c : cases)
    EXPECT_EQ(call(c.method, c.path, c.body).status, c.status) << c.method << " " << c.path << " " << c.body;
  EXPECT_EQ(call("POST", "/api/cancel", "{}", true, "text/plain").status, 415);
  // Replay has no engine behind it in this hub.
  EXPECT_EQ(call("POST", "/api/replay", "{\"action\":\"pause\"}").status, 503);
  // Checked once at the end, so a single request let through by any of the calls above fails the
  // test.
  EXPECT_EQ(queued(), 0);
}

TEST_F(Api, GoodRequestsReachTheMainLoopWhole) {
  EXPECT_EQ(call("POST", "/api/stop", "{\"number\":11,\"drawn\":true}").status, 200);
  EXPECT_EQ(call("POST", "/api/cancel", "").status, 200);
  EXPECT_EQ(call("POST", "/api/combination", "{\"recall\":7}").status, 200);
  EXPECT_EQ(call("POST", "/api/tuner", "{\"rank\":3,\"key\":60}").status, 200);
  EXPECT_EQ(call("POST", "/api/tuner", "{\"octave\":-1}").status, 200);
  hub.replayAvailable = true;
  EXPECT_EQ(call("POST", "/api/replay", "{\"action\":\"play\",\"file\":\"messe.mid\"}").status, 200);
  // A name is accepted only if the snapshot lists it; this one gets 404 and leaves no entry
  // between play and tempo in the expected queue.
  EXPECT_EQ(call("POST", "/api/replay", "{\"action\":\"play\",\"file\":\"../etc/passwd\"}").status, 404);
  EXPECT_EQ(call("POST", "/api/replay", "{\"action\":\"tempo\",\"percent\":80}").status, 200);
  // In the order of the calls, as the ring hands requests out first in, first out. An octave of -1
  // arrives as a step of -12 keys, drawn as 1 in b, and the recording's name travels in text, not
  // in a or b.
  struct Want {
    RequestKind kind;
    int a, b;
  } want[] = {{RequestKind::SetStop, 11, 1},    {RequestKind::GeneralCancel, 0, 0},
              {RequestKind::Recall, 7, 0},      {RequestKind::TunerHold, 3, 60},
              {RequestKind::TunerStep, -12, 0}, {RequestKind::ReplayPlay, 0, 0},
              {RequestKind::ReplayTempo, 80, 0}};
  for (const Want& w : want) {
    Request r;
    ASSERT_TRUE(ring->take(r));
    EXPECT_EQ(r.kind, w.kind);
    EXPECT_EQ(r.a, w.a);
    EXPECT_EQ(r.b, w.b);
    if (r.kind == RequestKind::ReplayPlay) {
      EXPECT_STREQ(r.text, "messe.mid");
    }
  }
  EXPECT_EQ(queued(), 0);
}

// The remote offers the tempo range the replay plays, no more: a value the
// replay would clamp is refused, naming the range.
TEST_F(Api, ReplayTempoIsTheReplaysRange) {
  hub.replayAvailable = true;
  struct Case {
    int percent;
    int status;
  } cases[] = {{kReplayTempoMin - 1, 400}, {kReplayTempoMin, 200}, {100, 200},
               {kReplayTempoMax, 200},     {kReplayTempoMax + 1, 400}, {25, 400}};
  const std::string range = std::to_string(kReplayTempoMin) + ".." + std::to_string(kReplayTempoMax);
  for (const Case& c : cases) {
    const platform::HttpReply r =
        call("POST", "/api/replay", "{\"action\":\"tempo\",\"percent\":" + std::to_string(c.percent) + "}");
    EXPECT_EQ(r.status, c.status) << c.percent;
    if (c.status == 400) {
      // The colon before and the brace after pin both ends of the range, so a longer number
      // containing it would not match.
      EXPECT_NE(r.body.find(": " + range + "}"), std::string::npos) << r.body;
      continue;
    }
    // Each accepted request is taken out at once, so the next round reads its own and the final
    // count shows that refused values queued nothing.
    Request q;
    ASSERT_TRUE(ring->take(q));
    EXPECT_EQ(q.kind, RequestKind::ReplayTempo);
    EXPECT_EQ(q.a, c.percent);
  }
  EXPECT_EQ(queued(), 0);

  // The page's slider spans the same range.
  std::ifstream page(std::string(ORGUE_SOURCE_DIR) + "/web/remote/index.html");
  std::stringstream html;
  html << page.rdbuf();
  std::smatch m;
  // The match results point into this string, so it must be a named variable that outlives them.
  // If the page cannot be read it is empty and the search below fails.
  const std::string text = html.str();
  ASSERT_TRUE(std::regex_search(text, m, std::regex("<input id=\"tempo\" type=\"range\" min=\"(\\d+)\" max=\"(\\d+)\"")));
  EXPECT_EQ(std::stoi(m[1]), kReplayTempoMin);
  EXPECT_EQ(std::stoi(m[2]), kReplayTempoMax);
}

TEST_F(Api, PairingRefusesWrongCodesThenShutsForTheMinute) {
  const std::string wrong = hub.access.code() == "000000" ? "000001" : "000000";
  // All five attempts fall at the same instant, hence within one minute; pairing then stays shut
  // until 160000.
  gNow = 100000;
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(call("POST", "/api/pair", "{\"code\":\"" + wrong + "\"}", false).status, 403);
  // The code is read again because the fifth wrong one changed it: even the current code is
  // refused now.
  EXPECT_EQ(call("POST", "/api/pair", "{\"code\":\"" + hub.access.code() + "\"}", false).status, 429);
  // A code sent as a number gets 400 even while pairing is shut, so the body is checked before the
  // lock.
  EXPECT_EQ(call("POST", "/api/pair", "{\"code\":123456}", false).status, 400);
  EXPECT_EQ(call("GET", "/api/pair", "", false).status, 405);
}

TEST_F(Api, TheEventStreamSendsEachNewStateOnce) {
  platform::HttpReply r = call("GET", "/api/events");
  ASSERT_TRUE(r.stream);
  std::string out;
  ASSERT_TRUE(r.stream(out));
  EXPECT_EQ(out, "event: state\ndata: {\"version\":1}\n\n");
  // Emptied so that the next check sees only what the second call adds.
  out.clear();
  // True with no output means nothing new yet, but the stream stays open; false, as at the end of
  // this test, closes it.
  ASSERT_TRUE(r.stream(out));
  EXPECT_EQ(out, "");
  auto snap = std::make_shared<RemoteSnapshot>();
  snap->version = 2;
  snap->json = "{\"version\":2}";
  hub.snapshot.store(snap);
  ASSERT_TRUE(r.stream(out));
  EXPECT_EQ(out, "event: state\ndata: {\"version\":2}\n\n");
  hub.stopping = true;
  EXPECT_FALSE(r.stream(out));
}

}  // namespace
