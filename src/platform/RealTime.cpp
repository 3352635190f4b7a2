#include "platform/RealTime.h"

#include <linux/capability.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// Set by the main thread before any MIDI input is open; read by the MIDI threads.
std::atomic<bool> gMidiMayRaise{false};
// The main loop's core, -1 while the loop is free to move.
std::atomic<int> gLoopCore{-1};
// The cores the process was started with, kept for its children; written
// once by keepLoopOnOneCore before any thread or child reads it.
cpu_set_t gStartCores;
std::atomic<bool> gStartCoresKept{false};

// A process with CAP_IPC_LOCK locks memory whatever its memlock limit.
bool hasCapability(int cap) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return false;
  char line[256];
  unsigned long long effective = 0;
  bool found = false;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "CapEff: %llx", &effective) == 1) {
      found = true;
      break;
    }
  std::fclose(f);
  return found && (effective >> cap & 1) != 0;
}

// SCHED_RESET_ON_FORK: threads and processes started from here get the
// normal policy back, so the sampler and the viewer never inherit it.
int askFifo(int priority) {
  sched_param p{};
  p.sched_priority = priority;
  return sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &p) == 0 ? 0 : errno;
}

// The calling thread on that one core.
bool runOnCore(int core) {
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(core, &one);
  return sched_setaffinity(0, sizeof one, &one) == 0;
}

}  // namespace

std::string startRealTime() {
  std::string refused;
  // With a finite memlock limit, MCL_FUTURE would make later allocations
  // fail once the limit is reached: lock only when nothing can run short.
  // Pages are locked as they are first touched (MCL_ONFAULT), so thread
  // stacks and reserved space cost nothing until used.
  rlimit lock{};
  getrlimit(RLIMIT_MEMLOCK, &lock);
  if (lock.rlim_cur == RLIM_INFINITY || hasCapability(CAP_IPC_LOCK)) {
    if (mlockall(MCL_CURRENT | MCL_FUTURE | MCL_ONFAULT) != 0)
      refused += std::string("mémoire non verrouillée (") + std::strerror(errno) + ")";
  } else {
    refused += "mémoire non verrouillée (limite memlock " + std::to_string(lock.rlim_cur / 1024) + " Ko)";
  }
  // The MIDI thread's priority is tried on this thread first: what is
  // granted here is granted to any thread of the process.
  const int midi = askFifo(kMidiThreadPriority);
  gMidiMayRaise.store(midi == 0, std::memory_order_release);
  const int main = askFifo(kMainLoopPriority);
  if (main == 0) keepLoopOnOneCore();
  if (midi != 0 || main != 0) {
    if (!refused.empty()) refused += ", ";
    refused += "pas de priorité temps réel SCHED_FIFO " +
               std::to_string(main == 0 ? kMidiThreadPriority : kMainLoopPriority) + " (" +
               std::strerror(main == 0 ? midi : main) + ")";
  }
  if (refused.empty()) return refused;
  return "orgue : temps réel refusé : " + refused +
         " ; l'organiste doit être du groupe orgue (/etc/security/limits.d/orgue.conf), "
         "puis rouvrir sa session";
}

void raiseMidiThread() {
  if (gMidiMayRaise.load(std::memory_order_acquire)) askFifo(kMidiThreadPriority);
  const int core = gLoopCore.load(std::memory_order_acquire);
  if (core >= 0) runOnCore(core);
}

int keepLoopOnOneCore() {
  cpu_set_t start;
  CPU_ZERO(&start);
  if (sched_getaffinity(0, sizeof start, &start) != 0 || CPU_COUNT(&start) < 2) return -1;
  if (!gStartCoresKept.load(std::memory_order_acquire)) {
    gStartCores = start;
    gStartCoresKept.store(true, std::memory_order_release);
  }
  int last = -1;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &start)) last = c;
  if (!runOnCore(last)) return -1;
  gLoopCore.store(last, std::memory_order_release);
  return last;
}

void restoreStartCores() {
  if (gStartCoresKept.load(std::memory_order_acquire))
    sched_setaffinity(0, sizeof gStartCores, &gStartCores);
}

}  // namespace platform
