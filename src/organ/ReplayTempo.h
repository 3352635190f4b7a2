// The tempo a recorded performance is replayed at, in percent of the tempo
// it was recorded at: the range the replay plays and the remote offers. It
// lives below them both, as the replay (midifile/) and the remote stand on
// the same rung and include neither the other.
#pragma once

constexpr int kReplayTempoMin = 50;
constexpr int kReplayTempoMax = 200;
