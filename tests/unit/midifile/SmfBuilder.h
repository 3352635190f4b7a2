// Small Standard MIDI Files made by hand for the player's tests: tracks of
// delta-timed events, put together with their chunk headers.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

struct SmfTrack {
  std::string bytes;
  // One event: its delta time, then its bytes as they stand in the file.
  SmfTrack& ev(uint32_t delta, std::initializer_list<int> data) {
    vlq(delta);
    for (int b : data) bytes += static_cast<char>(b);
    return *this;
  }
  SmfTrack& on(uint32_t delta, int channel, int note, int velocity = 100) {
    return ev(delta, {0x90 | channel, note, velocity});
  }
  SmfTrack& off(uint32_t delta, int channel, int note) { return ev(delta, {0x80 | channel, note, 64}); }
  SmfTrack& end() { return ev(0, {0xFF, 0x2F, 0x00}); }
  void vlq(uint32_t v) {
    char out[4];
    int n = 0;
    out[n++] = static_cast<char>(v & 0x7F);
    while (v >>= 7) out[n++] = static_cast<char>(0x80 | (v & 0x7F));
    while (n) bytes += out[--n];
  }
};

inline std::string be(uint32_t v, int n) {
  std::string s;
  for (int i = n - 1; i >= 0; --i) s += static_cast<char>(v >> (8 * i));
  return s;
}

inline std::string smfFile(int format, const std::vector<SmfTrack>& tracks, int division = 96) {
  std::string f = "MThd" + be(6, 4) + be(format, 2) + be(static_cast<uint32_t>(tracks.size()), 2) + be(division, 2);
  for (const SmfTrack& t : tracks) f += "MTrk" + be(static_cast<uint32_t>(t.bytes.size()), 4) + t.bytes;
  return f;
}
