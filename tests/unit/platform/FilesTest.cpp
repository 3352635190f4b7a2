// The folder and file services the recordings rest on, on real files in a
// scratch folder: listing a folder, telling a regular file by its change
// time, giving a file a name that never replaces another, and a write that
// reaches the disk or says it did not.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

struct FilesTest : ::testing::Test {
  std::string dir = makeScratchDir("files");
  std::string at(const std::string& name) const { return dir + "/" + name; }
};

TEST_F(FilesTest, FolderListsEveryNameButItsOwnLinks) {
  writeText(at("prelude.mid"), "x");
  writeText(at(".fugue.tmp"), "x");
  fs::create_directories(at("toccata.mid"));
  std::vector<std::string> names = platform::folderNames(dir);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".fugue.tmp", "prelude.mid", "toccata.mid"}));
  EXPECT_TRUE(platform::folderNames(at("absent")).empty());
  EXPECT_TRUE(platform::folderNames(at("prelude.mid")).empty());  // a file is no folder
}

TEST_F(FilesTest, OnlyARegularFileHasAChangeTime) {
  writeText(at("prelude.mid"), "x");
  const timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, at("prelude.mid").c_str(), times, 0), 0);
  fs::create_directories(at("toccata.mid"));
  EXPECT_EQ(platform::regularFileChanged(at("prelude.mid")), 1700000000);
  EXPECT_EQ(platform::regularFileChanged(at("toccata.mid")), std::nullopt);
  EXPECT_EQ(platform::regularFileChanged(at("absent.mid")), std::nullopt);
  EXPECT_EQ(platform::regularFileChanged("/dev/null"), std::nullopt);
}

TEST_F(FilesTest, ANewNameNeverReplacesAFile) {
  writeText(at("a.mid"), "first");
  writeText(at("b.mid"), "second");
  EXPECT_EQ(platform::addFileName(at("a.mid"), at("b.mid")), platform::NewName::Taken);
  EXPECT_EQ(readText(at("b.mid")), "second");
  EXPECT_EQ(platform::addFileName(at("a.mid"), at("c.mid")), platform::NewName::Made);
  EXPECT_EQ(readText(at("a.mid")), "first");
  EXPECT_EQ(readText(at("c.mid")), "first");
  EXPECT_EQ(platform::addFileName(at("absent.mid"), at("d.mid")), platform::NewName::Failed);
  EXPECT_EQ(platform::addFileName(at("a.mid"), at("absent/d.mid")), platform::NewName::Failed);

  EXPECT_FALSE(platform::renameWithoutReplacing(at("a.mid"), at("b.mid")));
  EXPECT_EQ(readText(at("a.mid")), "first");
  EXPECT_EQ(readText(at("b.mid")), "second");
  EXPECT_TRUE(platform::renameWithoutReplacing(at("a.mid"), at("e.mid")));
  EXPECT_FALSE(fs::exists(at("a.mid")));
  EXPECT_EQ(readText(at("e.mid")), "first");
}

TEST_F(FilesTest, AFolderIsMadeOnce) {
  EXPECT_TRUE(platform::makeFolder(at("enregistrements")));
  EXPECT_TRUE(fs::is_directory(at("enregistrements")));
  EXPECT_FALSE(platform::makeFolder(at("enregistrements")));
  EXPECT_FALSE(platform::makeFolder(at("absent/enregistrements")));
}

TEST_F(FilesTest, SyncSaysWhetherEveryWriteWent) {
  std::FILE* f = std::fopen(at("ok.mid").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("MThd", f);
  EXPECT_TRUE(platform::syncFile(f));
  std::fclose(f);
  EXPECT_EQ(readText(at("ok.mid")), "MThd");

  // A write refused by the stream leaves its error behind: the sync says so.
  f = std::fopen(at("ok.mid").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::fputs("MTrk", f);
  EXPECT_FALSE(platform::syncFile(f));
  std::fclose(f);
}

}  // namespace
