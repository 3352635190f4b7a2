/*
 * Starts programs from an argument vector without waiting for them to finish, and ends the process
 * after running registered cleanups. In recording mode a spawn request is only stored and echoed
 * to stderr. The mode, the records and the cleanup table are file-level globals without a lock.
 */
#include "platform/Process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/RealTime.h"

extern char** environ;

namespace platform {

namespace {
constexpr int kMaxCleanups = 8;
void (*gCleanups[kMaxCleanups])() = {};
int gCleanupCount = 0;
bool gRecordOnly = false;
std::vector<std::vector<std::string>> gRecorded;
}  // namespace

void recordSpawnsOnly(bool on) { gRecordOnly = on; }
const std::vector<std::vector<std::string>>& recordedSpawns() { return gRecorded; }

bool spawnDetached(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  if (gRecordOnly) {
    gRecorded.push_back(argv);
    std::string line = "SPAWN";
    for (const auto& a : argv) line += " " + a;
    std::fprintf(stderr, "%s\n", line.c_str());
    return true;
  }
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Double fork so the child is not left as a zombie of the console.
  pid_t mid = fork();
  if (mid < 0) return false;
  if (mid == 0) {
    // The sampler or the viewer must not be kept on the main loop's core.
    restoreStartCores();
    pid_t pid;
    int r = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    // _exit leaves the stdio buffers copied from the parent unflushed; 127 makes the parent's
    // check below return false.
    _exit(r == 0 ? 0 : 127);
  }
  int status = 0;
  // Short wait: the middle process exits as soon as the spawn call returns.
  waitpid(mid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int processId() { return static_cast<int>(getpid()); }

bool runningAsRoot() { return geteuid() == 0; }

void atProcessEnd(void (*cleanup)()) {
  if (gCleanupCount < kMaxCleanups) gCleanups[gCleanupCount++] = cleanup;
}

void endProcess(int code) {
  // Last registered runs first.
  for (int i = gCleanupCount - 1; i >= 0; --i) gCleanups[i]();
  std::fflush(nullptr);
  // _Exit runs no destructors or atexit handlers and need not flush streams, hence the fflush
  // before it.
  std::_Exit(code);
}

}  // namespace platform
