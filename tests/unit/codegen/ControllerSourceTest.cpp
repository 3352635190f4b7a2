// "O_MOVES.H" is compiled into the console controller's firmware, so the text
// is checked byte for byte against what the controller's library expects.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>

#include "codegen/ControllerSource.h"
#include "organ/Organ.h"
#include "support/TestSupport.h"

namespace {

Move stopMove(int rank, int keyboard, int firstDest, int firstSource, int count) {
  return Move{rank, 0, keyboard, 0, firstDest, firstSource, count};
}

Move couplerMove(int toKeyboard, int fromKeyboard, int firstDest, int firstSource, int count) {
  return Move{toKeyboard, 'C', fromKeyboard, 'C', firstDest, firstSource, count};
}

void setStop(StopBlock& block, int s, int number, const char* name, std::initializer_list<Move> moves) {
  Stop& stop = block.stops[s];
  stop.stopNumber = number;
  std::strncpy(stop.stopName, name, sizeof stop.stopName - 1);
  block.moveCounts[s] = static_cast<int32_t>(moves.size());
  if (moves.size() == 0) return;
  block.moves[s].reset(new Move[moves.size()]);
  int m = 0;
  for (const Move& move : moves) block.moves[s][m++] = move;
}

void setBlock(Organ& organ, int b, const char* name, int stopCount) {
  StopBlock& block = organ.stopBlocks[b];
  std::strncpy(block.blockName, name, sizeof block.blockName - 1);
  block.isCouplerBlock = std::strcmp(name, "TIRASSES") == 0 ? 'T' : 0;
  block.createStops(stopCount);
}

void setRanks(Organ& organ, std::initializer_list<std::pair<uint8_t, int>> cards) {
  organ.rankCount = static_cast<int32_t>(cards.size());
  organ.ranks.reset(new OutputRank[cards.size()]);
  int r = 0;
  for (auto [type, address] : cards) {
    organ.ranks[r].cardType = static_cast<CardType>(type);
    organ.ranks[r].cardAddress = address;
    ++r;
  }
}

// Two manuals, three ranks on three kinds of card, a manual block and the
// coupler block, one mixture of 2 rows and 3 notes.
std::unique_ptr<Organ> smallOrgan() {
  auto organ = std::make_unique<Organ>();
  std::strcpy(organ->organFilePath, "orgues\\nef.wri");
  organ->keyboardCount = 2;
  organ->stopCountBeforeLastBlock = 3;
  setRanks(*organ, {{1, 0x0F}, {2, 0x10F}, {4, 0x1F}});
  organ->blockCount = 2;
  organ->stopBlocks.reset(new StopBlock[2]);
  setBlock(*organ, 0, "GRAND ORGUE", 3);
  setStop(organ->stopBlocks[0], 0, 12, "Bourdon 8", {stopMove(2, 0, 1, 1, 56)});
  setStop(organ->stopBlocks[0], 1, 13, "", {});
  setStop(organ->stopBlocks[0], 2, 14, "Plein-Jeu", {stopMove(0, 0, 1, 1, 61), stopMove(1, 0, 13, 1, 49)});
  setBlock(*organ, 1, "TIRASSES", 2);
  setStop(organ->stopBlocks[1], 0, 40, "Pos/GO", {couplerMove(0, 1, 1, 1, 56)});
  setStop(organ->stopBlocks[1], 1, 41, "Vide", {});

  organ->mixtureCount = 1;
  organ->mixtures.reset(new MixtureRecord[1]);
  MixtureRecord& mixture = organ->mixtures[0];
  mixture.stopNumber = 30;
  mixture.rowCount = 2;
  mixture.noteCount = 3;
  mixture.mixtureKeyboard = 0;
  for (int j = 0; j < 3; ++j) {
    mixture.keyPositions[j] = static_cast<uint8_t>(j);
    mixture.rankIndexes[0][j] = 1;
    mixture.pipeBits[0][j] = 12 + j;
    mixture.rankIndexes[1][j] = 2;
    mixture.pipeBits[1][j] = 19 + j;
  }
  return organ;
}

const char* const kSmallOrganSource =
    "//orgues\\nef.wri\n"
    "#define NBCLAV 2\n"
    "#define NBSOM 3\n"
    "#define NBSTOPS 3\n"
    "#include \"L_INCLUDE.H\"\n"
    "void\tO_moves_prog(void)\n"
    "{//Bourdon 8\n"
    "   if(O_testreg(12))\n"
    "\t{\n"
    "\tO_Move_N1_N2(&m_som[2],&clav64acc[0],1,1,56);\n"
    "\n"
    "\t}\n"
    "//\n"
    "//Plein-Jeu\n"
    "   if(O_testreg(14))\n"
    "\t{\n"
    "\tO_Move_N1_N2(&m_som[0],&clav64acc[0],1,1,61);\n"
    "\tO_Move_N1_N2(&m_som[1],&clav64acc[0],13,1,49);\n"
    "\n"
    "\t}\n"
    "\n"
    "\t}\n"
    "\n"
    "void\tO_movtirasses(void)\n"
    "{\n"
    "if(\tO_testreg(40))\n"
    "{\n"
    "\tO_Move_N1_N2(&clav64acc[0],&clav64[1],1,1,56);\n"
    "}if(\tO_testreg(41))\n"
    "{\n"
    "\n"
    "}\n"
    "}\n"
    "\n"
    "#define NBMIXT 1\n"
    "byte mixtxt[]={\n"
    "1,//m_nbmixtfichier,\n"
    "30,\n"
    "2,3,0,\n"
    "1,1, 13,2, 20,\n"
    "2,1, 14,2, 21,\n"
    "3,1, 15,2, 22,\n"
    "\n"
    "};//adr 20\n"
    "void O_output_notes(void)\n"
    "{\n"
    "\tL_Out_Org1x64(0xF,&m_som[0]);\n"
    "\tL_Out_Org2x64(0xF,&m_som[1],1);\n"
    "\tL_Out_Org4x64(0x1F,&m_som[2]);\n"
    "}\n";

TEST(ControllerSource, WholeTextOfASmallOrgan) {
  auto organ = smallOrgan();
  testing::internal::CaptureStderr();
  std::string text = controllerSourceText(*organ);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // no wrong move, no box
  EXPECT_EQ(text, kSmallOrganSource);
}

TEST(ControllerSource, OrganWithoutMixturesHasAnEmptyTable) {
  auto organ = smallOrgan();
  organ->mixtureCount = 0;
  organ->mixtures.reset();
  std::string text = controllerSourceText(*organ);
  const char* table =
      "#define NBMIXT 0\n"
      "byte mixtxt[]={\n"
      "0,//m_nbmixtfichier,\n"
      "\n"
      "};\n"
      "void O_output_notes(void)\n";
  EXPECT_NE(text.find(table), std::string::npos) << text;
  EXPECT_EQ(text.find("adr"), std::string::npos);
}

// A mixture record counts rows and notes beyond its arrays only when the file
// was malformed; the table then stays within the record and its size agrees
// with what it lists.
TEST(ControllerSource, OversizedMixtureIsCutToTheRecord) {
  auto organ = smallOrgan();
  organ->mixtures[0].rowCount = 99;
  organ->mixtures[0].noteCount = 1000;
  std::string text = controllerSourceText(*organ);
  EXPECT_NE(text.find("30,\n7,64,0,\n"), std::string::npos);
  EXPECT_NE(text.find("};//adr 965\n"), std::string::npos);  // 1 + 4 + 64 * (1 + 14)
}

struct WrongMoveCase {
  const char* block;  // where the move stands
  Move move;
  const char* box;    // expected box ("" for none), as the headless log shows it
};

// Wrong kind letters are reported once per move and left out; the moves
// around them are still written.
TEST(ControllerSource, WrongMoveLettersAreReportedAndLeftOut) {
  const WrongMoveCase cases[] = {
      {"GRAND ORGUE", Move{7, 'C', 0, 0, 1, 1, 8}, "MESSAGEBOX erreur | ***ERREUR MOVES TIRASSES\n"},
      {"GRAND ORGUE", Move{7, 'R', 0, 0, 1, 1, 8}, "MESSAGEBOX erreur | ***ERREUR MOVES TIRASSES\n"},
      {"TIRASSES", Move{7, 0, 1, 'C', 1, 1, 8}, "MESSAGEBOX mixtures.h | ***ERREUR TIRASSES\n"},
      {"TIRASSES", Move{7, 'R', 1, 'C', 1, 1, 8}, "MESSAGEBOX mixtures.h | ***ERREUR TIRASSES\n"},
      // A source letter on a stop move is not a fault: the move is written.
      {"GRAND ORGUE", Move{7, 0, 0, 'C', 1, 1, 8}, ""},
  };
  for (const auto& c : cases) {
    Organ organ;
    organ.keyboardCount = 2;
    organ.rankCount = 8;  // ranks 3 and 7 exist
    organ.blockCount = 1;
    organ.stopBlocks.reset(new StopBlock[1]);
    setBlock(organ, 0, c.block, 1);
    bool coupler = organ.stopBlocks[0].isCouplerBlock;
    Move good = coupler ? couplerMove(1, 0, 1, 1, 32) : stopMove(3, 0, 1, 1, 32);
    setStop(organ.stopBlocks[0], 0, 5, "Essai", {c.move, good});

    testing::internal::CaptureStderr();
    std::string text = controllerSourceText(organ);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.box) << c.block;
    bool written = text.find("[7]") != std::string::npos;
    EXPECT_EQ(written, *c.box == '\0') << c.block << "\n" << text;
    EXPECT_NE(text.find(coupler ? "\tO_Move_N1_N2(&clav64acc[1],&clav64[0],1,1,32);"
                                : "\tO_Move_N1_N2(&m_som[3],&clav64acc[0],1,1,32);\n"),
              std::string::npos)
        << text;
  }
}

// Each card type gets its library call; the bus address is the low byte and a
// CARTE2X64's half comes from bits 8 and 9.
TEST(ControllerSource, CardCallsByType) {
  struct CardCase {
    uint8_t type;
    int address;
    const char* line;  // "" when the card gets no call
  } cases[] = {
      {1, 0x378, "\tL_Out_Org1x64(0x78,&m_som[0]);\n"},
      {2, 0x00F, "\tL_Out_Org2x64(0xF,&m_som[0],0);\n"},
      {2, 0x10F, "\tL_Out_Org2x64(0xF,&m_som[0],1);\n"},
      {2, 0x20F, "\tL_Out_Org2x64(0xF,&m_som[0],2);\n"},
      {2, 0x30F, ""},
      {4, 0x1F, "\tL_Out_Org4x64(0x1F,&m_som[0]);\n"},
      {5, 0x27, ""},  // CARTE3X64
      {0, 0x2F, ""},  // unknown card word
  };
  for (const auto& c : cases) {
    Organ organ;
    setRanks(organ, {{c.type, c.address}});
    std::string text = controllerSourceText(organ);
    std::string expected = std::string("void O_output_notes(void)\n{\n") + c.line + "}\n";
    ASSERT_GE(text.size(), expected.size());
    EXPECT_EQ(text.substr(text.size() - expected.size()), expected)
        << "type " << int(c.type) << " address " << c.address;
  }
}

// The file in the working folder is replaced whole; when it cannot be
// written the load goes on and nothing is half written.
TEST(ControllerSource, WritesTheFileInTheWorkingFolder) {
  std::string dir = makeScratchDir("codegen_file");
  auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  writeText("O_MOVES.H", std::string(20000, 'x'));  // an older, longer file

  auto organ = smallOrgan();
  writeControllerSource(*organ);
  EXPECT_EQ(readText("O_MOVES.H"), kSmallOrganSource);

  std::filesystem::remove("O_MOVES.H");
  std::filesystem::create_directory("O_MOVES.H");  // something in the way
  writeControllerSource(*organ);
  EXPECT_TRUE(std::filesystem::is_directory("O_MOVES.H"));
  EXPECT_FALSE(std::filesystem::exists("O_MOVES.H.tmp"));

  std::filesystem::current_path(previous);
}

}  // namespace
