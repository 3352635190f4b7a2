// Real-time scheduling for the console PC, which usually runs the sampler
// too: a note must reach the relay bus without waiting behind the desktop's
// work, nor behind a page of the console read back from disk. When the
// system grants it (the organist in the group that limits.d gives rtprio
// and memlock), the MIDI input thread and the main loop run SCHED_FIFO at
// modest priorities, below a JACK server's own threads, and the console's
// memory stays resident. Without the right everything runs as before.
//
// With real-time granted on a machine of several cores, the main loop and the
// MIDI input threads also share one core. The MIDI thread wakes the loop
// after each burst of messages; across cores that wake is an interrupt to a
// sleeping core, which costs tens of microseconds on a virtual machine and
// varies on real ones, while on the same core it is a plain switch once the
// MIDI thread goes back to its wait. The core is the last one of those the
// console was started on, so `taskset` or a unit's CPUAffinity= chooses it.
// Programs the console starts get the whole start-up set back.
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
// saying what was refused (the limits and the capability as this process
// has them) and what grants it on this machine (the group orgue, the
// account's membership, the session to reopen).
std::string startRealTime();

// A line for the administrator: on standard error, and in the system log
// unless standard error is the journal already.
void reportToAdministrator(const std::string& line);

// Runs on a MIDI input thread, at its first message: puts it at
// kMidiThreadPriority when startRealTime found that allowed, and on the main
// loop's core when the loop was kept on one. Two system calls per thread; no
// allocation, no lock, no output.
void raiseMidiThread();

// Main thread (startRealTime calls it once the loop's priority is granted):
// keeps the calling thread, and the threads it starts from now on, on the
// last core of the set the process was started with. Returns that core, or
// -1 when the set has a single core (nothing to choose) or the call failed.
int keepLoopOnOneCore();
// In a child process before it runs another program (async-signal-safe): the
// whole set of cores the console was started with.
void restoreStartCores();

}  // namespace platform
