// The main loop kept on one core, and what that must not change: the
// threads it starts afterwards follow it (the MIDI input threads), the
// programs it starts (the sampler, the document viewer) get every core back.
#include <gtest/gtest.h>
#include <sched.h>

#include <chrono>
#include <string>
#include <thread>

#include "TestSupport.h"
#include "platform/Process.h"
#include "platform/RealTime.h"

namespace {

int coresOfThisThread() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : -1;
}

TEST(RealTime, LoopOnOneCoreThreadsFollowChildrenGetEveryCore) {
  const int startCores = coresOfThisThread();
  const int core = platform::keepLoopOnOneCore();
  if (core < 0) GTEST_SKIP() << "a single core: nothing to choose";
  EXPECT_EQ(coresOfThisThread(), 1);
  EXPECT_EQ(sched_getcpu(), core);

  int threadCores = 0;
  std::thread([&] { threadCores = coresOfThisThread(); }).join();
  EXPECT_EQ(threadCores, 1);

  // nproc counts the cores the child may run on.
  const std::string dir = makeScratchDir("realtime_cores");
  const std::string out = dir + "/nproc";
  ASSERT_TRUE(platform::spawnDetached({"sh", "-c", "nproc > " + out + ".part && mv " + out + ".part " + out}));
  std::string text;
  for (int i = 0; i < 1000 && text.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    text = readText(out);
  }
  platform::restoreStartCores();
  EXPECT_EQ(text, std::to_string(startCores) + "\n");
  EXPECT_EQ(coresOfThisThread(), startCores);
}

}  // namespace
