// The replay engine as the remote drives it. The engine lives above the
// remote's rung, so app/ fills this record when the console has a replay;
// while it is empty the remote's replay requests are refused with 503.
// Every operation runs on the main loop.
#pragma once
#include <string>
#include <vector>

struct Organ;

enum class RemoteReplayState { Stopped, Playing, Paused };

struct RemoteReplayStatus {
  RemoteReplayState state = RemoteReplayState::Stopped;
  std::string file;  // UTF-8, the recording playing or paused
  int tempo = 100;   // percent of the recorded tempo
};

struct RemoteReplayHooks {
  // Starts a recording by the name list() gave; false when it cannot.
  bool (*play)(Organ&, const std::string& name) = nullptr;
  void (*pause)(Organ&) = nullptr;
  void (*resume)(Organ&) = nullptr;
  void (*stop)(Organ&) = nullptr;
  void (*tempo)(Organ&, int percent) = nullptr;
  RemoteReplayStatus (*status)(Organ&) = nullptr;
  // The recordings one can play, by name (UTF-8).
  std::vector<std::string> (*list)(Organ&) = nullptr;

  bool complete() const { return play && pause && resume && stop && tempo && status && list; }
};

extern RemoteReplayHooks gRemoteReplayHooks;
