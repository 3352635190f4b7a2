// The console's command line: what each option sets, the paths made
// absolute from the launch folder before -C moves away from it, and the
// refusals, each with its French line and the bad-option exit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "platform/ExitCodes.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

std::string cwd() {
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) ? buf : "";
}

// The working folder belongs to the whole process, and -C changes it. Each test therefore starts
// in its own scratch root, and TearDown returns to startDir, which is read when the fixture is
// built, before SetUp moves away.
struct CommandLineTest : ::testing::Test {
  std::string startDir = cwd();
  std::string root = makeScratchDir("cmdline");
  void SetUp() override { ASSERT_EQ(chdir(root.c_str()), 0); }
  void TearDown() override { ASSERT_EQ(chdir(startDir.c_str()), 0); }

  // Reads the words as orgue's argv; true when the run goes on.
  bool read(std::vector<std::string> words, RunOptions& options) {
    // The program name goes in before any pointer is taken, because an insertion can move the
    // strings and leave argv dangling. The pointers lead into this by-value copy, so they hold
    // only until read returns.
    words.insert(words.begin(), "orgue");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    // argv ends with a null pointer as it does in main, and the count passed below leaves it out.
    argv.push_back(nullptr);
    return readCommandLine(static_cast<int>(words.size()), argv.data(), "orgue 1.2.3", options);
  }
};

TEST_F(CommandLineTest, EveryOptionSetsItsField) {
  // The folder named by -C has to exist beforehand, since an absent one is refused.
  fs::create_directories(root + "/nef");
  RunOptions o;
  ASSERT_TRUE(read({"--headless", "--script", "essai.txt", "--midi", "jack", "--port", "sim:1500ns",
                    "--midi-log", "/var/log/midi.log", "--port-log", "journaux/port.log", "--real-time",
                    "--kiosk", "--hide-pointer", "--remote", "0.0.0.0:8080", "-C", "nef"},
                   o));
  EXPECT_TRUE(o.headless);
  EXPECT_TRUE(o.realTime);
  EXPECT_TRUE(o.kiosk);
  EXPECT_TRUE(o.hidePointer);
  EXPECT_EQ(o.midi, "jack");
  EXPECT_EQ(o.port, "sim:1500ns");
  EXPECT_EQ(o.remote, "0.0.0.0:8080");
  EXPECT_EQ(o.workDir, "nef");
  // Relative paths are from where the console was started, not from -C's folder.
  EXPECT_EQ(o.launchFolder, root);
  // The two relative paths gain the launch folder, so essai.txt becomes root/essai.txt, while the
  // midi log, already absolute, comes through unchanged.
  EXPECT_EQ(o.scriptPath, root + "/essai.txt");
  EXPECT_EQ(o.portLog, root + "/journaux/port.log");
  EXPECT_EQ(o.midiLog, "/var/log/midi.log");
  EXPECT_EQ(cwd(), root + "/nef");

  // This second reading starts in nef, where the first one left the process.
  RunOptions none;
  ASSERT_TRUE(read({}, none));
  EXPECT_FALSE(none.headless);
  EXPECT_TRUE(none.scriptPath.empty());  // nothing given: nothing made absolute
  EXPECT_TRUE(none.midiLog.empty());
  EXPECT_EQ(cwd(), root + "/nef");       // no -C: the folder stays
}

TEST_F(CommandLineTest, HelpAndVersionEndTheRunAfterTheirText) {
  struct Case {
    std::vector<std::string> words;
    const char* starts;
  } cases[] = {
      {{"--help"}, "Usage : orgue [options]\n"},
      {{"-h", "--frobnicate"}, "Usage : orgue [options]\n"},  // read no further
      {{"--headless", "--version"}, "orgue 1.2.3\n"},
  };
  for (const Case& c : cases) {
    RunOptions o;
    ::testing::internal::CaptureStdout();
    // Help and version come back as false instead of exiting, so these cases can run in the test's
    // own process with its output captured.
    EXPECT_FALSE(read(c.words, o)) << c.words[0];
    const std::string out = ::testing::internal::GetCapturedStdout();
    // Searching backwards from position 0 can match only at the very start, so the result is 0 or
    // npos.
    EXPECT_EQ(out.rfind(c.starts, 0), 0u) << out;
  }
}

TEST_F(CommandLineTest, AWrongLineIsRefusedWithItsMessage) {
  struct Case {
    std::vector<std::string> words;
    const char* message;
  } cases[] = {
      {{"--frobnicate"}, "^orgue : option inconnue : --frobnicate \\(voir --help\\)\n$"},
      {{"--headless", "--script"}, "^orgue : valeur manquante après --script\n$"},
      {{"-C", "absent"}, "^orgue : dossier de travail introuvable : absent\n$"},
  };
  for (const Case& c : cases) {
    RunOptions o;
    // The death test runs the call in a child process, so its exit leaves the remaining cases to
    // run. The message is a regular expression matched against the child's stderr, hence the
    // escaped parentheses.
    EXPECT_EXIT(read(c.words, o), ::testing::ExitedWithCode(kExitBadOption), c.message) << c.words[0];
  }
}

TEST_F(CommandLineTest, ServiceValuesAreCheckedAndDefaultByMode) {
  RunOptions o;
  ServiceChoices s = chooseServices(o);
  EXPECT_EQ(s.port, platform::PortChoice::Auto);
  EXPECT_EQ(s.midi, platform::MidiApi::Alsa);
  // The same options object is carried on from here: headless alone turns both defaults to
  // simulated, then an explicit midi value of jack wins over that default.
  o.headless = true;
  s = chooseServices(o);
  EXPECT_EQ(s.port, platform::PortChoice::Simulated);
  EXPECT_EQ(s.midi, platform::MidiApi::Simulated);
  o.port = "sim:2500ns";
  o.midi = "jack";
  s = chooseServices(o);
  EXPECT_EQ(s.port, platform::PortChoice::Simulated);
  EXPECT_EQ(s.simPortCostNs, 2500u);
  EXPECT_EQ(s.midi, platform::MidiApi::Jack);

  struct Case {
    const char* port;
    const char* midi;
    const char* message;
  } cases[] = {
      {"parallele", "", "^orgue : --port parallele inconnu \\(auto, ppdev, sim, sim:1500ns jusqu'à 100000ns, ou none\\)\n$"},
      {"sim:200000ns", "", "^orgue : --port sim:200000ns inconnu"},
      {"", "oss", "^orgue : pilote MIDI inconnu : oss \\(alsa, jack ou sim\\)\n$"},
  };
  // 200000 ns lies above the 100000 ns limit quoted in the first message; its pattern has no
  // closing anchor, so only the start of that refusal is checked.
  for (const Case& c : cases) {
    RunOptions bad;
    bad.port = c.port;
    bad.midi = c.midi;
    EXPECT_EXIT(chooseServices(bad), ::testing::ExitedWithCode(kExitBadOption), c.message) << c.port << c.midi;
  }
}

}  // namespace
