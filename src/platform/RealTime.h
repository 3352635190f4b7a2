// Real-time scheduling for the console PC, which usually runs the sampler
// too: a note must reach the relay bus without waiting behind the desktop's
// work, nor behind a page of the console read back from disk. When the
// system grants it (the organist in the group that limits.d gives rtprio
// and memlock), the MIDI input thread and the main loop run SCHED_FIFO at
// modest priorities, below a JACK server's own threads, and the console's
// memory stays resident. Without the right everything runs as before.
#pragma once
#include <string>

namespace platform {

constexpr int kMidiThreadPriority = 40;
constexpr int kMainLoopPriority = 30;

// Main thread, once, before the MIDI input opens. Locks the memory when the
// memlock limit allows it, checks that the MIDI thread's priority would be
// granted, and puts the calling thread at kMainLoopPriority. Children (the
// sampler, the document viewer, the shutdown command) start with the normal
// policy. Returns "" when all of it was granted, otherwise one line (UTF-8)
// saying what was refused and what grants it.
std::string startRealTime();

// Runs on a MIDI input thread, at its first message: puts it at
// kMidiThreadPriority when startRealTime found that allowed. One system call
// per thread; no allocation, no lock, no output.
void raiseMidiThread();

}  // namespace platform
