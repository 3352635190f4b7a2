// Waking the main loop from another thread. The loop sleeps when it has
// nothing to do; a MIDI message handled on the driver's thread must reach the
// relay cards without waiting for the loop's next deadline. The handler's
// thread writes one eventfd after the handler, at most once per burst of
// messages: the first message after the loop last woke writes it, the next
// ones find the wake still pending. No lock, no allocation: a driver callback
// may call it.
#pragma once

namespace platform {

// Creates the eventfd once; later calls do nothing. Main thread, at start-up.
void openLoopWake();
// Any thread: the main loop must run a pass soon.
void wakeMainLoop();
// Main thread, once it is awake and before it reads what the other threads
// wrote: true when a wake was pending. Empties the eventfd.
bool takeLoopWake();
// Main thread, without taking it: a wake came since the loop last took one
// (the relay bus's refresh gives way to the input behind it).
bool loopWakePending();
// The descriptor the loop's wait watches (readable while a wake is pending),
// -1 when there is none.
int loopWakeFd();

}  // namespace platform
