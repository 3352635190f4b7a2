// The scanner defines the grammar of every configuration file, so its
// readers are checked value by value and position by position.
#include <gtest/gtest.h>

#include <string>

#include "config/ConfigReader.h"
#include "support/TestSupport.h"

namespace {

struct NumberCase {
  const char* text;
  const char* format;  // nullptr: readInt
  int value;
  int position;        // where the reader stops
};

TEST(ConfigReader, NumberReaders) {
  const NumberCase cases[] = {
      {"1FF", "%3X", 511, 3},
      {"378", "%4X", 888, 3},
      {"-12 x", "%3d", -12, 3},
      {"-12 x", nullptr, -12, 3},
      {"  12345;", "%3d", 123, 7},   // the width cuts the value, the token is passed over
      {"a", "%3X", 10, 1},           // hexadecimal letters either case
      {"ab7", "%3d", 0, 3},          // a letter token gives no decimal value
      {"C12 ", nullptr, 12, 3},      // letters before the digits are skipped
      {"- 5", nullptr, 0, 1},        // a lone '-' gives 0
      {"", nullptr, 0, 0},           // end of data: no number, no overrun
      {"   ", "%4d", 0, 3},
      {"99999999999", nullptr, 2147483647, 11},  // beyond 32 bits sticks at the limit
  };
  for (const auto& c : cases) {
    ConfigReader r;
    r.loadBytes(c.text);
    int v = c.format ? r.readFormatted(c.format) : r.readInt();
    EXPECT_EQ(v, c.value) << c.text << " " << (c.format ? c.format : "readInt");
    EXPECT_EQ(r.position, c.position) << c.text;
  }
}

TEST(ConfigReader, CommentOnlyWhenTheReaderStandsOnTheSlash) {
  ConfigReader r;
  r.loadBytes("/ 42 is a comment\n7 ");
  EXPECT_EQ(r.readInt(), 7);
  ConfigReader r2;
  r2.loadBytes(" / 42 is not skipped\n7 ");
  EXPECT_EQ(r2.readInt(), 42);
}

TEST(ConfigReader, KeywordSearchIsForwardOnlyAndMatchesInsideWords) {
  ConfigReader r;
  r.loadBytes("NBJEUX 3 JEUX 5");
  ASSERT_EQ(r.findKeyword("JEUX"), 1);
  EXPECT_EQ(r.readInt(), 3);  // found inside NBJEUX first
  EXPECT_EQ(r.findKeyword("ABSENT"), 0);
  EXPECT_EQ(r.position, r.size);
  EXPECT_EQ(r.findKeyword("JEUX"), 0);  // nothing is found after a miss
}

TEST(ConfigReader, MatchHereOnlyAtThePosition) {
  ConfigReader r;
  r.loadBytes("12EXT3");
  EXPECT_EQ(r.readInt(), 12);
  EXPECT_EQ(r.matchHere("EX "), 0);
  EXPECT_EQ(r.position, 2);
  EXPECT_EQ(r.matchHere("EXT"), 1);
  EXPECT_EQ(r.position, 5);
  EXPECT_EQ(r.matchHere("3456"), 0);  // would run past the end
}

TEST(ConfigReader, TokensAndTexts) {
  ConfigReader r;
  r.loadBytes("; boutons\\on.bmp;Montre 8 ; suite\r\n");
  r.position = 1;
  char buf[32];
  r.readToken(buf, sizeof buf);
  EXPECT_STREQ(buf, " boutons");  // a blank after ';' belongs to the token; '\' ends it
  r.position = 17;
  r.readText(buf, sizeof buf);
  EXPECT_STREQ(buf, "Montre 8 ");
  EXPECT_EQ(r.position, 26);
  r.readText(buf, sizeof buf);
  EXPECT_STREQ(buf, "");  // on ';' at once
  // A token longer than the buffer is cut, never written past it.
  ConfigReader r2;
  r2.loadBytes(std::string(100, 'A') + ";");
  char small[8];
  r2.readToken(small, sizeof small);
  EXPECT_STREQ(small, "AAAAAAA");
  EXPECT_EQ(r2.position, 100);
}

TEST(ConfigReader, PrefixCharacterBeforeTheNumber) {
  ConfigReader r;
  r.loadBytes(" C12 R3 7");
  char c = 'x';
  EXPECT_EQ(r.readIntWithPrefix(c), 12);
  EXPECT_EQ(c, 'C');
  EXPECT_EQ(r.readIntWithPrefix(c), 3);
  EXPECT_EQ(c, 'R');
  EXPECT_EQ(r.readIntWithPrefix(c), 7);
  EXPECT_EQ(c, ' ');
  ConfigReader r2;
  r2.loadBytes("5");
  c = 'q';
  EXPECT_EQ(r2.readIntWithPrefix(c), 5);
  EXPECT_EQ(c, 'q');  // nothing passed over: unchanged
}

TEST(ConfigReaderDeath, EndOfDataWhileSkippingALine) {
  EXPECT_EXIT(
      {
        ConfigReader r;
        r.loadBytes("no line feed");
        r.skipLine();
      },
      ::testing::ExitedWithCode(994 & 0xFF), "Erreur dans le fichier .wri");
}

TEST(ConfigReader, LoadReadsTheWholeFileAndReportsMissingOnes) {
  std::string dir = makeScratchDir("config_load");
  writeText(dir + "/a.wri", "ECRANS 1 1920 1080\n");
  ConfigReader r;
  ASSERT_EQ(r.load((dir + "/a.wri").c_str()), 0);
  EXPECT_EQ(r.size, 19);
  EXPECT_EQ(r.position, 0);
  ConfigReader missing;
  testing::internal::CaptureStdout();
  EXPECT_EQ(missing.load((dir + "/absent.wri").c_str()), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "***erreur Ouverture fopen\n");
}

}  // namespace
