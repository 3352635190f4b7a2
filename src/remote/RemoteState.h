// The state the phone shows, as the main loop sees it: the stops by block,
// the current combination, the replay, the ranks and the tuner's hold.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "remote/RemoteLink.h"
#include "remote/RemoteReplay.h"

struct Organ;
struct Tuner;

// What a phone would see differently, in a few bytes: compared each pass
// to tell whether the state must be published again.
void remoteFingerprint(const Organ& organ, const Tuner& tuner, const RemoteReplayStatus* replay,
                       std::vector<uint8_t>& out);

// The whole state as one line of JSON (UTF-8), with what requests may name.
void buildRemoteSnapshot(const Organ& organ, const Tuner& tuner, const RemoteReplayStatus* replay,
                         const std::vector<std::string>& recordings, int phones, RemoteSnapshot& out);
