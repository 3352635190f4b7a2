// The combination file on disk: its layout byte for byte, a missing file
// created empty, short files, and saves that fail halfway.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>

#include "organ/CombinationFile.h"
#include "organ/Organ.h"
#include "support/TestSupport.h"

namespace {

// An organ of three blocks of 10, 12 and 4 stops: 26 bytes a combination.
struct SmallOrgan {
  Organ organ;
  std::string dir;
  explicit SmallOrgan(const std::string& name) {
    dir = makeScratchDir(name);
    const int counts[] = {10, 12, 4};
    organ.blockCount = 3;
    organ.stopBlocks.reset(new StopBlock[3]);
    for (int b = 0; b < 3; ++b) organ.stopBlocks[b].createStops(counts[b]);
    // This comes after createStops, because the memory's size follows from the blocks' stop
    // counts.
    createCombinationMemory(organ);
    setPath(dir + "/orgue.ORG");
  }
  void setPath(const std::string& path) {
    std::snprintf(organ.combinationFilePath, sizeof organ.combinationFilePath, "%s", path.c_str());
  }
  std::string path() const { return organ.combinationFilePath; }
};

// Neighbouring stops differ by 1, combinations by 7 and blocks by 31, so bytes taken from a
// slightly wrong offset do not match. The sum wraps at 256: stop 0 of block 1 in combination 500
// gives 3500 + 31 + 0 + 1 = 3532, kept as 204.
uint8_t pattern(int c, int b, int k) { return static_cast<uint8_t>(c * 7 + b * 31 + k + 1); }

void fill(Organ& o) {
  for (int c = 0; c < kCombinationCount; ++c)
    for (int b = 0; b < o.blockCount; ++b)
      for (int k = 0; k < o.stopBlocks[b].stopCount; ++k) o.combination(c, b)[k] = pattern(c, b, k);
  std::strcpy(o.combinationNames[0], "NORDAUBE");
  std::strcpy(o.combinationNames[998], "Grand jeu");
}

TEST(CombinationFile, LayoutOfTheSavedFileAndItsRoundTrip) {
  SmallOrgan small("combfile_layout");
  fill(small.organ);
  saveCombinationFile(small.organ);
  const std::string file = readText(small.path());
  // The 26000 state bytes come first, then 1000 names of 64 bytes. ASSERT ends the test on a wrong
  // size, since the indexing and substr below could otherwise reach past the end.
  ASSERT_EQ(file.size(), 1000u * (26 + 64));
  // Stop k of block 1 in combination i is byte 26 i + 10 + k.
  for (int i : {0, 1, 500, 999})
    for (int k = 0; k < 12; ++k) EXPECT_EQ(static_cast<uint8_t>(file[26 * i + 10 + k]), pattern(i, 1, k));
  // The explicit length 9 keeps the closing zero in the comparison. Name n starts at 26000 + 64 n,
  // so name 998 is at 89872.
  EXPECT_EQ(file.substr(26000, 9), std::string("NORDAUBE\0", 9));
  EXPECT_EQ(file.substr(26000 + 64 * 998, 10), std::string("Grand jeu\0", 10));
  EXPECT_FALSE(std::filesystem::exists(small.path() + ".tmp"));

  SmallOrgan loaded("combfile_layout_load");
  // The second organ has its own memory and shares only the file, so equal bytes must have come
  // through the disk.
  loaded.setPath(small.path());
  loadCombinationFile(loaded.organ);
  EXPECT_EQ(std::memcmp(loaded.organ.combinationMemory.get(), small.organ.combinationMemory.get(), 26000), 0);
  EXPECT_STREQ(loaded.organ.combinationNames[998], "Grand jeu");
  EXPECT_EQ(loaded.organ.combinationFileButton.labelText(), small.path());
}

TEST(CombinationFile, MissingFileIsCreatedEmptyWithAWarning) {
  SmallOrgan small("combfile_missing");
  ::testing::internal::CaptureStderr();
  loadCombinationFile(small.organ);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("MESSAGEBOX WARNING COMBINAISON | Pas de fichiers des combinaisons enregistr"),
            std::string::npos)
      << err;
  const std::string file = readText(small.path());
  EXPECT_EQ(file.size(), 1000u * 26 + 64000);
  EXPECT_EQ(file.find_first_not_of('\0'), std::string::npos);
  EXPECT_EQ(small.organ.combinationFileButton.labelText(), small.path());
}

TEST(CombinationFile, ShortAndOverlongContentsStayInBounds) {
  SmallOrgan small("combfile_short");
  // 30 bytes: combination 0 whole and 4 bytes of combination 1; names untouched.
  writeText(small.path(), std::string(30, '\x05'));
  std::strcpy(small.organ.combinationNames[3], "avant");
  loadCombinationFile(small.organ);
  // Stop 3 of block 2 is byte 10 + 12 + 3 = 25, the last of combination 0. Stop 3 of combination 1
  // is byte 29, the last in the file, and stop 4 would be byte 30, so it keeps its zero.
  EXPECT_EQ(small.organ.combination(0, 2)[3], 5);
  EXPECT_EQ(small.organ.combination(1, 0)[3], 5);
  EXPECT_EQ(small.organ.combination(1, 0)[4], 0);
  EXPECT_STREQ(small.organ.combinationNames[3], "avant");

  // A name of 64 letters without its zero is read as a terminated text.
  SmallOrgan full("combfile_unterminated");
  writeText(full.path(), std::string(26000, '\0') + std::string(64000, 'A'));
  loadCombinationFile(full.organ);
  // The 64th byte has to give way to the zero, or strlen would run on into the next name, and for
  // name 999 past the table.
  EXPECT_EQ(std::strlen(full.organ.combinationNames[0]), 63u);
  EXPECT_EQ(std::strlen(full.organ.combinationNames[999]), 63u);
}

TEST(CombinationFile, SaveBeforeTheMemoryExistsKeepsTheFile) {
  Organ organ;  // the window closed while the organ was still loading
  const std::string dir = makeScratchDir("combfile_unloaded");
  writeText(dir + "/orgue.ORG", "anciennes combinaisons");
  std::snprintf(organ.combinationFilePath, sizeof organ.combinationFilePath, "%s/orgue.ORG", dir.c_str());
  saveCombinationFile(organ);
  EXPECT_EQ(readText(dir + "/orgue.ORG"), "anciennes combinaisons");
}

// The disk fills up in the middle of the save: the old file stays whole and
// the program ends with -2.
void saveWithFullDisk(SmallOrgan& small) {
  // By default SIGXFSZ kills the process at the size limit. Ignored, it lets the write fail with
  // an error that the save can handle.
  signal(SIGXFSZ, SIG_IGN);
  // 40000 lies between the 26000 state bytes and the full 90000, so the write breaks off among the
  // names.
  rlimit limit{40000, 40000};
  setrlimit(RLIMIT_FSIZE, &limit);
  saveCombinationFile(small.organ);
}

TEST(CombinationFileDeathTest, SaveInterruptedHalfwayLeavesTheOldFile) {
  SmallOrgan small("combfile_interrupted");
  const std::string old(90000, '\x01');
  writeText(small.path(), old);
  fill(small.organ);
  // EXPECT_EXIT runs the save in a child process, so the lowered limit never reaches the later
  // checks. An exit status keeps only its low 8 bits, which turns -2 into 254.
  EXPECT_EXIT(saveWithFullDisk(small), ::testing::ExitedWithCode(-2 & 0xFF), "");
  EXPECT_EQ(readText(small.path()), old);
  EXPECT_FALSE(std::filesystem::exists(small.path() + ".tmp"));
}

TEST(CombinationFileDeathTest, FilesThatCannotBeCreated) {
  SmallOrgan small("combfile_nofolder");
  small.setPath(small.dir + "/absent/orgue.ORG");
  // Each call exits in its own child, so the second still runs after the first. The load must also
  // print its warning before it ends with -3, seen as 253.
  EXPECT_EXIT(loadCombinationFile(small.organ), ::testing::ExitedWithCode(-3 & 0xFF), "WARNING COMBINAISON");
  EXPECT_EXIT(saveCombinationFile(small.organ), ::testing::ExitedWithCode(-2 & 0xFF), "");
}

}  // namespace
