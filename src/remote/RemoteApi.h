// The remote's API, answered on the server's threads: pairing, the token
// check, the state and its event stream, and the requests queued for the
// main loop. Nothing here touches the Organ.
#pragma once
#include <cstdint>

#include "platform/HttpServer.h"

struct RemoteHub;

// Clock of the pairing tries, in ms (steady).
using RemoteClock = uint64_t (*)();

platform::HttpReply answerRemote(RemoteHub& hub, const platform::HttpRequest& request, RemoteClock clock);

// Server-sent events: the state sent again whenever the main loop publishes
// a new one, looked at this often.
constexpr int kEventPollMs = 10;
constexpr int kEventKeepAliveMs = 15000;
constexpr int kMaxEventStreams = 4;
