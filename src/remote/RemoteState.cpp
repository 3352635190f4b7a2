/*
 * Reads the organ, the tuner and the replay and writes them in two forms. remoteFingerprint()
 * packs what changes in use into bytes that are cheap to compare; buildRemoteSnapshot() writes the
 * full JSON and, from the same data, the lists that requests are checked against. Neither changes
 * the organ or the tuner.
 */
#include "remote/RemoteState.h"

#include <cstring>

#include "organ/Organ.h"
#include "platform/Text.h"
#include "remote/Json.h"
#include "remote/RemoteTuner.h"

namespace {

// Text may fill its array with no terminating zero, so the capacity bounds the search for the end.
std::string field(const char* cp1252, size_t capacity) {
  return platform::toUtf8(std::string_view(cp1252, strnlen(cp1252, capacity)));
}

template <size_t N>
std::string field(const char (&cp1252)[N]) {
  return field(cp1252, N);
}

// Fixed width, low byte first: 300 gives 44, 1, 0, 0 and -1 gives 255 four times.
void putInt(std::vector<uint8_t>& out, int32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

const char* stateWord(RemoteReplayState s) {
  switch (s) {
    case RemoteReplayState::Playing: return "playing";
    case RemoteReplayState::Paused: return "paused";
    default: return "stopped";
  }
}

}  // namespace

void remoteFingerprint(const Organ& o, const Tuner& t, const RemoteReplayStatus* replay, std::vector<uint8_t>& out) {
  out.clear();
  if (o.stopBlocks) {
    for (int b = 0; b < o.blockCount; ++b) {
      const StopBlock& blk = o.stopBlocks[b];
      // The mask keeps the drawn bit alone, so a change in a stop's other bits does not alter the
      // fingerprint.
      for (int i = 0; i < blk.stopCount; ++i)
        out.push_back(blk.stops[i].stateByte.load(std::memory_order_relaxed) & kStopDrawn);
    }
  }
  putInt(out, o.currentCombination);
  out.insert(out.end(), o.combinationNameText, o.combinationNameText + strnlen(o.combinationNameText, sizeof o.combinationNameText));
  // Ends the name, whose length varies, so that its letters cannot be confused with the numbers
  // after it.
  out.push_back(0);
  putInt(out, t.rank);
  putInt(out, t.note);
  putInt(out, t.autoSeconds);
  if (replay) {
    out.push_back(static_cast<uint8_t>(replay->state));
    putInt(out, replay->tempo);
    out.insert(out.end(), replay->file.begin(), replay->file.end());
  }
}

// The caller sets out.version first: it is written into the JSON and left unchanged here.
void buildRemoteSnapshot(const Organ& o, const Tuner& t, const RemoteReplayStatus* replay,
                         const std::vector<std::string>& recordings, int phones, RemoteSnapshot& out) {
  std::string j;
  j.reserve(4096);
  out.stopNumbers.clear();
  j += "{\"organ\":" + jsonQuote(field(o.organFilePath)) + ",\"blocks\":[";
  if (o.stopBlocks) {
    for (int b = 0; b < o.blockCount; ++b) {
      const StopBlock& blk = o.stopBlocks[b];
      if (b) j += ',';
      j += "{\"index\":" + std::to_string(b) + ",\"name\":" + jsonQuote(field(blk.blockName)) +
           ",\"couplers\":" + (blk.isCouplerBlock == 'T' ? "true" : "false") + ",\"stops\":[";
      for (int i = 0; i < blk.stopCount; ++i) {
        const Stop& s = blk.stops[i];
        if (i) j += ',';
        const bool drawn = (s.stateByte.load(std::memory_order_relaxed) & kStopDrawn) != 0;
        j += "{\"number\":" + std::to_string(s.stopNumber) + ",\"name\":" + jsonQuote(field(s.stopName)) +
             ",\"drawn\":" + (drawn ? "true" : "false") + "}";
        // The same numbers the JSON shows, so /api/stop accepts just the stops a phone was given.
        out.stopNumbers.push_back(s.stopNumber);
      }
      j += "]}";
    }
  }
  j += "],\"combination\":{\"number\":" + std::to_string(o.currentCombination) +
       ",\"name\":" + jsonQuote(field(o.combinationNameText)) + "}";
  j += ",\"replay\":{\"available\":";
  j += replay ? "true" : "false";
  if (replay) {
    j += ",\"state\":\"" + std::string(stateWord(replay->state)) + "\",\"file\":" + jsonQuote(replay->file) +
         ",\"tempo\":" + std::to_string(replay->tempo);
  }
  // The recordings sit inside the replay object and are written even when replay is null.
  j += ",\"recordings\":[";
  for (size_t i = 0; i < recordings.size(); ++i) j += (i ? "," : "") + jsonQuote(recordings[i]);
  j += "]}";
  j += ",\"ranks\":[";
  // The index is what /api/tuner takes as "rank".
  for (int r = 0; o.ranks && r < o.rankCount; ++r)
    j += (r ? ",{\"index\":" : "{\"index\":") + std::to_string(r) + ",\"name\":" + jsonQuote(field(o.ranks[r].rankName)) + "}";
  j += "],\"tuner\":{\"held\":";
  j += t.rank >= 0 ? "true" : "false";
  j += ",\"rank\":" + std::to_string(t.rank) + ",\"key\":" + std::to_string(t.note) +
       ",\"auto\":" + std::to_string(t.autoSeconds) + ",\"lowest\":" + std::to_string(kTunerLowestNote) +
       ",\"highest\":" + std::to_string(kTunerHighestNote) + "}";
  j += ",\"phones\":" + std::to_string(phones);
  j += ",\"version\":" + std::to_string(out.version) + "}";
  out.json = std::move(j);
  // Without ranks the count is 0, and /api/tuner then refuses every rank, 0 included.
  out.rankCount = o.ranks ? o.rankCount : 0;
  out.recordings = recordings;
}
