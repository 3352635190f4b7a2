// The loading sequence around the organ file: names derived from the path,
// the load log, the key grids, the arrays sized from the file, the combination
// file and the columns of menu and device buttons.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>

#include "OrganFixture.h"
#include "app/OrganLoading.h"
#include "organ/Organ.h"
#include "organ/Routing.h"
#include "platform/Process.h"

namespace {

void expectRect(const Rect& r, int left, int right, int top, int bottom, const std::string& what) {
  EXPECT_EQ(r.left, left) << what;
  EXPECT_EQ(r.right, right) << what;
  EXPECT_EQ(r.top, top) << what;
  EXPECT_EQ(r.bottom, bottom) << what;
}

TEST(OrganLoading, NamesDerivedFromTheOrganPath) {
  struct Case {
    const char* organ;
    const char* combinations;
    const char* label;
  } cases[] = {
      {"Options.wri", "Options.ORG", "Options"},
      {"orgues\\nef.wri", "orgues\\nef.ORG", "nef"},
      {"/home/orgue/st.jean.wri", "/home/orgue/st.jean.ORG", "st.jean"},
      // No extension: ".ORG" is appended; a folder's dot is not the file's.
      {"orgue", "orgue.ORG", "orgue"},
      {"sons.2\\orgue", "sons.2\\orgue.ORG", "orgue"},
      {"sons.2/orgue", "sons.2/orgue.ORG", "orgue"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(combinationPathFor(c.organ), c.combinations) << c.organ;
    EXPECT_EQ(combinationLabelFor(c.organ), c.label) << c.organ;
  }
}

TEST(OrganLoading, LoadLogLineFormat) {
  std::tm when{};
  when.tm_mday = 5;
  when.tm_mon = 2;  // March
  when.tm_year = 124;
  when.tm_hour = 14;
  when.tm_min = 7;
  EXPECT_EQ(loadLogLine("orgues\\nef.wri", when), "orgues\\nef.wri  5/ 3/2024/heure:  14h  7min\n");
  when.tm_mday = 25;
  when.tm_mon = 11;
  when.tm_hour = 0;
  when.tm_min = 45;
  EXPECT_EQ(loadLogLine("Options.wri", when), "Options.wri 25/12/2024/heure:   0h 45min\n");
}

struct LoadedOrgan : ::testing::Test {
  OrganFolder folder{"organloading"};
  Organ organ;
  std::string messages;
  void SetUp() override {
    std::filesystem::create_directories(folder.dir + "/orgues");
    folder.write("orgues/nef.wri", kBaseOrgan);
    ::testing::internal::CaptureStderr();
    loadOrgan(organ, "orgues\\nef.wri");
    messages = ::testing::internal::GetCapturedStderr();
  }
};

TEST_F(LoadedOrgan, LogAndCombinationFileCreatedEmpty) {
  const std::regex line(R"(orgues\\nef\.wri [ 0-9]{2}/[ 0-9]{2}/[0-9]{4}/heure: {0,3}[0-9]{1,2}h [ 0-9]{2}min\n)");
  EXPECT_TRUE(std::regex_match(readText(folder.dir + "/registre.dat"), line)) << readText(folder.dir + "/registre.dat");
  EXPECT_NE(messages.find("WARNING COMBINAISON | Pas de fichiers des combinaisons"), std::string::npos)
      << messages;
  // 1000 combinations of 5 + 1 + 2 stops, then 1000 names of 64 bytes.
  const std::string file = readText(folder.dir + "/orgues/nef.ORG");
  EXPECT_EQ(file.size(), 1000u * 8 + 64000);
  EXPECT_EQ(file.find_first_not_of('\0'), std::string::npos);
  EXPECT_STREQ(organ.combinationFilePath, "orgues\\nef.ORG");
  EXPECT_EQ(organ.combinationFileButton.labelText(), "orgues\\nef.ORG");
  expectRect(organ.combinationFileButton.area, 300, 400, 460, 480, "combination file button");
  EXPECT_EQ(organ.combinationStride, 8);
  EXPECT_EQ(organ.blockOffsets[2], 6);

  // A second load finds the file, logs a second line and warns no more.
  Organ again;
  ::testing::internal::CaptureStderr();
  loadOrgan(again, "orgues\\nef.wri");
  EXPECT_EQ(::testing::internal::GetCapturedStderr().find("WARNING"), std::string::npos);
  const std::string log = readText(folder.dir + "/registre.dat");
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2);
}

TEST_F(LoadedOrgan, NumberKeypadAndNameKeyboard) {
  // 12 keys of 40 x 30 in three columns from (5, 5), gaps 7 and 4.
  const char* digits[] = {"7", "8", "9", "4", "5", "6", "1", "2", "3", "0", "Sup", "OK"};
  ASSERT_EQ(organ.numericKeypad.stopCount, 12);
  for (int i = 0; i < 12; ++i) {
    const Stop& k = organ.numericKeypad.stops[i];
    const int left = 5 + 47 * (i % 3), top = 5 + 34 * (i / 3);
    expectRect(k.buttonArea, left, left + 40, top, top + 30, std::string("key ") + digits[i]);
    EXPECT_STREQ(k.onImage.caption, digits[i]);
    EXPECT_STREQ(k.offImage.caption, digits[i]);
    EXPECT_EQ(k.stopNumber, -1);
  }
  EXPECT_STREQ(organ.numericKeypad.stops[0].stopName, "7");
  EXPECT_EQ(organ.numericKeypad.stops[0].onImage.colour, 0);
  EXPECT_STREQ(organ.numericKeypad.stops[10].stopName, "");
  EXPECT_STREQ(organ.numericKeypad.stops[11].stopName, "OK");

  // 44 keys in rows of 11, gaps 1 and 1; "I" twice, a blank key, two unlabelled.
  const StopBlock& kb = organ.textKeyboard;
  ASSERT_EQ(kb.stopCount, 44);
  expectRect(kb.stops[12].buttonArea, 5 + 41, 5 + 41 + 40, 5 + 31, 5 + 31 + 30, "key A");
  const struct {
    int index;
    const char* caption;
  } captions[] = {{0, "0"}, {10, "DEL"}, {11, "ESC"}, {12, "A"}, {19, "I"}, {28, "I"},
                  {33, "MAJ"}, {40, " "}, {41, "OK"}, {42, ""}, {43, ""}};
  for (const auto& c : captions) EXPECT_STREQ(kb.stops[c.index].onImage.caption, c.caption) << c.index;
  EXPECT_EQ(kb.stops[43].stopNumber, -1);
}

TEST_F(LoadedOrgan, ArraysButtonsAndColumns) {
  // Three keyboards: manuals stacked upwards, the pedalboard below them.
  const int ys[] = {74, 37, 121};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(organ.virtualKeyboardOrigins[i].left, 60);
    EXPECT_EQ(organ.virtualKeyboardOrigins[i].top, ys[i]) << "keyboard " << i;
  }
  for (int r = 0; r < organ.rankCount; ++r) EXPECT_EQ(organ.m_som[r].mask, kAllReleased);
  EXPECT_EQ(organ.combinationNumberButton.labelText(), "0");
  EXPECT_EQ(organ.programButton.labelText(), "CP: 0");
  expectRect(organ.programDownButton.area, 470, 490, 460, 480, "CP -");
  EXPECT_EQ(organ.transposeValueButton.labelText(), " 0");
  expectRect(organ.transposeUpButton.area, 440, 460, 460, 480, "Tr+");
  EXPECT_EQ(organ.transposeDownButton.labelText(), "Tr-");

  const char* menu[] = {"Menu", "Open ODF Orgue", "Open Combinaisons", "Save Combinaison",
                        "Save Combinaison As", "Read MIDI FILE", "Record MIDI FILE", "INPUT MONITOR",
                        "Documentation", "Exit"};
  for (int i = 0; i < 10; ++i) {
    expectRect(organ.menuButtons[i].area, 0, 120, 20 * i, 20 * i + 20, menu[i]);
    EXPECT_EQ(organ.menuButtons[i].labelText(), menu[i]);
    EXPECT_EQ(organ.menuButtons[i].font, 10);
  }
  expectRect(organ.midiInputButtons[15].area, 0, 100, 300, 320, "last input device");
  expectRect(organ.midiOutputButtons[3].area, 100, 200, 60, 80, "fourth output device");
  EXPECT_EQ(organ.midiOutputButtons[3].labelText(), "");
}

// Bit 4 writes the controller source at every load; bit 8 asks for the
// sampler, from the organ's folder first.
TEST(OrganLoading, OutputFlagsForControllerSourceAndSampler) {
  OrganFolder folder("organloading_flags");
  folder.write("orgue.wri", organWith("OUTPUTDB25 1", "OUTPUTDB25 D"));
  platform::recordSpawnsOnly(true);
  const size_t before = platform::recordedSpawns().size();
  {
    Organ organ;
    ::testing::internal::CaptureStderr();
    loadOrgan(organ, "orgue.wri");
    ::testing::internal::GetCapturedStderr();
  }
  EXPECT_TRUE(std::filesystem::exists(folder.dir + "/O_MOVES.H"));
  ASSERT_EQ(platform::recordedSpawns().size(), before + 1);
  EXPECT_EQ(platform::recordedSpawns().back(), std::vector<std::string>{"GrandOrgue"});

  std::filesystem::create_directories(folder.dir + "/GrandOrgue/bin");
  folder.write("GrandOrgue/bin/GrandOrgue", "#!/bin/sh\n");
  ::chmod((folder.dir + "/GrandOrgue/bin/GrandOrgue").c_str(), 0755);
  {
    Organ organ;
    ::testing::internal::CaptureStderr();
    loadOrgan(organ, "orgue.wri");
    ::testing::internal::GetCapturedStderr();
  }
  ASSERT_EQ(platform::recordedSpawns().size(), before + 2);
  EXPECT_EQ(platform::recordedSpawns().back(), std::vector<std::string>{"GrandOrgue/bin/GrandOrgue"});
}

// A move or a mixture entry that names a keyboard, a rank, a key or a pipe
// that does not exist is kept as written: the load goes on, the routing
// leaves the entry out and says so in its one box, and the controller source
// leaves a move out (one box naming it) but writes the mixture bytes as read.
TEST(OrganLoading, EntriesNamingWhatDoesNotExistLoadAndAreLeftOut) {
  const struct {
    const char* what;
    const char* from;
    const char* to;
    int skippedMoves, skippedPipes;
    const char* codegenBox;  // the controller source's box, or null
    const char* absent;      // text O_MOVES.H no longer holds
    const char* present;     // text it holds
  } cases[] = {
      {"move to a rank beyond JEUX", "2 0 1 1 61", "4 0 1 1 61", 1, 0, "registre 4 (4)", "&m_som[4]",
       "O_Move_N1_N2(&m_som[3],&clav64acc[0],13,1,49);"},
      {"move from a keyboard beyond CLAVIERS", "2 0 1 1 61", "2 3 1 1 61", 1, 0, "clavier 3 (3)",
       "&clav64acc[3]", "O_Move_N1_N2(&m_som[3],&clav64acc[0],13,1,49);"},
      {"coupler to a keyboard beyond CLAVIERS", "C1 C0", "C3 C0", 1, 0, "clavier 3 (3)", "&clav64acc[3]",
       "if(\tO_testreg(40))\n{\n\n}"},
      {"mixture rank beyond JEUX", "1 2 13", "1 9 13", 0, 1, nullptr, "1,2, 13,", "1,9, 13,3, 20,"},
      {"mixture key 0", "1 2 13", "0 2 13", 0, 2, nullptr, "1,2, 13,", "0,2, 13,3, 20,"},
      {"mixture pipe 65", "1 2 13", "1 2 65", 0, 1, nullptr, "1,2, 13,", "1,2, 65,3, 20,"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OrganFolder folder("organloading_absent");
    std::string text = organWith(c.from, c.to);
    text.replace(text.find("OUTPUTDB25 1"), 12, "OUTPUTDB25 5");
    folder.write("orgue.wri", text);
    Organ organ;
    ::testing::internal::CaptureStderr();
    loadOrgan(organ, "orgue.wri");
    const std::string messages = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(organ.routing.skippedMoves, c.skippedMoves);
    EXPECT_EQ(organ.routing.skippedMixturePipes, c.skippedPipes);
    const std::string routingBox = "MESSAGEBOX O_MOVES.H | ***ERREUR FICHIER TIRASSES";
    const size_t first = messages.find(routingBox);
    ASSERT_NE(first, std::string::npos) << messages;
    EXPECT_EQ(messages.find("ERREUR FICHIER TIRASSES", first + routingBox.size()), std::string::npos)
        << "one box per load\n" << messages;
    const std::string source = readText(folder.dir + "/O_MOVES.H");
    EXPECT_NE(source.find(c.present), std::string::npos) << source;
    EXPECT_EQ(source.find(c.absent), std::string::npos) << source;
    if (c.codegenBox) {
      EXPECT_NE(messages.find("MESSAGEBOX O_MOVES.H | ***ERREUR MOVES TIRASSES : clavier ou registre"),
                std::string::npos) << messages;
      EXPECT_NE(messages.find(c.codegenBox), std::string::npos) << messages;
    } else {
      EXPECT_EQ(messages.find("ERREUR MOVES"), std::string::npos) << messages;
    }
    // The console plays on: every stop drawn, every key down.
    for (int b = 0; b < organ.blockCount; ++b)
      for (int i = 0; i < organ.stopBlocks[b].stopCount; ++i) organ.stopBlocks[b].stops[i].stateByte = 1;
    resetInputKeys(organ, true);
    routeKeys(organ);
  }
}

}  // namespace
