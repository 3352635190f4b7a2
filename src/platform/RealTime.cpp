#include "platform/RealTime.h"

#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// The group the package's limits file gives rtprio and memlock to.
constexpr const char* kRealTimeGroup = "orgue";
constexpr const char* kLimitsFile = "/etc/security/limits.d/orgue.conf";
// Room to grow the console keeps beyond its size at start when its memory is
// locked under a finite memlock limit: another organ's pictures and panel,
// the MIDI threads' stacks and allocation arenas.
constexpr unsigned long long kLockHeadroomKb = 256 * 1024;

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

// A figure of /proc/self/status in kB (VmSize, VmLck), 0 when absent.
unsigned long long statusKb(const char* field) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  unsigned long long kb = 0;
  const size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, field, n) == 0) {
      kb = std::strtoull(line + n, nullptr, 10);
      break;
    }
  std::fclose(f);
  return kb;
}

// What gives the right on this machine, for the administrator: the group
// the package's limits file names, whether it exists, whether this account
// is in it, and since when.
std::string whatGrantsIt() {
  const group* g = getgrnam(kRealTimeGroup);
  if (!g) return std::string("le groupe ") + kRealTimeGroup + " n'existe pas (paquet orgue non installé ?)";
  const gid_t gid = g->gr_gid;
  const passwd* pw = getpwuid(getuid());
  const std::string user = pw ? pw->pw_name : std::to_string(getuid());
  const std::string limits = std::string(" (") + kLimitsFile + (access(kLimitsFile, R_OK) == 0 ? ")" : " absent)");
  // The groups of this process: those of the session, fixed at its opening.
  gid_t groups[NGROUPS_MAX];
  const int count = getgroups(NGROUPS_MAX, groups);
  bool inProcess = getegid() == gid;
  for (int i = 0; i < count; ++i) inProcess = inProcess || groups[i] == gid;
  if (inProcess)
    return "le compte " + user + " est du groupe " + kRealTimeGroup + " mais la session n'a pas ses limites" +
           limits + " : la rouvrir, ou vérifier que pam_limits la règle";
  // The groups of the account now, which a new session would get.
  int listed = NGROUPS_MAX;
  gid_t accountGroups[NGROUPS_MAX];
  bool inAccount = false;
  if (pw && getgrouplist(pw->pw_name, pw->pw_gid, accountGroups, &listed) >= 0)
    for (int i = 0; i < listed; ++i) inAccount = inAccount || accountGroups[i] == gid;
  if (inAccount)
    return "le compte " + user + " est du groupe " + kRealTimeGroup +
           " depuis l'ouverture de cette session : la rouvrir";
  return "le compte " + user + " n'est pas du groupe " + kRealTimeGroup + limits + " : sudo adduser " + user +
         " " + kRealTimeGroup + ", puis rouvrir la session";
}

// systemd sets JOURNAL_STREAM to the device and inode of the journal's
// stream when it connects a unit's output to it.
bool stderrIsJournal() {
  const char* stream = std::getenv("JOURNAL_STREAM");
  struct stat st {};
  if (!stream || fstat(2, &st) != 0) return false;
  unsigned long long device = 0, inode = 0;
  return std::sscanf(stream, "%llu:%llu", &device, &inode) == 2 && device == st.st_dev && inode == st.st_ino;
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
  bool limitShort = false;
  // With a finite memlock limit, MCL_FUTURE makes a later mapping fail once
  // the limit is reached: lock only when the limit leaves the console room
  // to grow (pictures of another organ, MIDI threads) beyond what it holds
  // now. Pages are locked as they are first touched (MCL_ONFAULT), but the
  // limit counts whole mappings, reserved or not.
  rlimit lock{};
  getrlimit(RLIMIT_MEMLOCK, &lock);
  const unsigned long long neededKb = statusKb("VmSize:") + kLockHeadroomKb;
  if (lock.rlim_cur == RLIM_INFINITY || lock.rlim_cur / 1024 >= neededKb || hasCapability(CAP_IPC_LOCK)) {
    if (mlockall(MCL_CURRENT | MCL_FUTURE | MCL_ONFAULT) != 0)
      refused += std::string("mémoire non verrouillée (") + std::strerror(errno) + ")";
  } else {
    limitShort = true;
    refused += "mémoire non verrouillée (limite memlock " + std::to_string(lock.rlim_cur / 1024) +
               " Ko, il en faut " + std::to_string(neededKb) + " Ko)";
  }
  // The MIDI thread's priority is tried on this thread first: what is
  // granted here is granted to any thread of the process.
  const int midi = askFifo(kMidiThreadPriority);
  gMidiMayRaise.store(midi == 0, std::memory_order_release);
  const int main = askFifo(kMainLoopPriority);
  if (main == 0) keepLoopOnOneCore();
  if (midi != 0 || main != 0) {
    rlimit rt{};
    getrlimit(RLIMIT_RTPRIO, &rt);
    if (!refused.empty()) refused += ", ";
    refused += "pas de priorité temps réel SCHED_FIFO " +
               std::to_string(main == 0 ? kMidiThreadPriority : kMainLoopPriority) + " (" +
               std::strerror(main == 0 ? midi : main) + " ; limite rtprio " +
               (rt.rlim_cur == RLIM_INFINITY ? std::string("illimitée") : std::to_string(rt.rlim_cur)) +
               ", il en faut " + std::to_string(kMidiThreadPriority) +
               (hasCapability(CAP_SYS_NICE) ? "" : ", pas de capacité CAP_SYS_NICE") + ")";
    limitShort = limitShort || (rt.rlim_cur != RLIM_INFINITY && rt.rlim_cur < kMidiThreadPriority);
  }
  if (refused.empty()) return refused;
  return "orgue : temps réel refusé : " + refused + " ; " + (limitShort ? whatGrantsIt() : std::string("les limites suffisent, le système refuse (cgroup sans budget temps réel ?)"));
}

void reportToAdministrator(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  // A unit's standard error is the journal already (JOURNAL_STREAM names
  // it); a session's autostart sends it to a file nobody reads, so the
  // line also goes to the system log, which the journal keeps.
  if (!stderrIsJournal()) {
    openlog("orgue", LOG_PID, LOG_USER);
    syslog(LOG_WARNING, "%s", line.c_str());
    closelog();
  }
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
