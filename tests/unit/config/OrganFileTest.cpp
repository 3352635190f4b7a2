// The organ description file is a fixed sequence of searches and reads, so
// each test reads a whole small organ and checks where every value landed.
#include <gtest/gtest.h>

#include <cstring>

#include "OrganFixture.h"
#include "config/OrganFile.h"
#include "organ/Organ.h"

namespace {

// Loads organ descriptions through readOrganFile and compares the filled Organ with expected
// values. The BaseOrgan tests share a fixture that writes kBaseOrgan and loads it before each test
// body runs, while the OrganFile tests write an altered text and load it themselves. Nearly every
// expected number comes from kBaseOrgan, so a change to one of its lines can move values in
// several tests. expectRect takes its limits as left, right, top, bottom, and `what` names the
// rectangle in a failure.
void expectRect(const Rect& r, int left, int right, int top, int bottom, const char* what) {
  EXPECT_EQ(r.left, left) << what;
  EXPECT_EQ(r.right, right) << what;
  EXPECT_EQ(r.top, top) << what;
  EXPECT_EQ(r.bottom, bottom) << what;
}

// gtest builds a new fixture for each test, so no test sees an Organ changed by another. Members
// go in reverse order: the organ is destroyed before the folder that holds its display.
struct BaseOrgan : ::testing::Test {
  OrganFolder folder{"organfile_base"};
  Organ organ;
  // The file has to be written before the read. readOrganFile ends the process on a file it
  // refuses, so a broken kBaseOrgan stops the whole test program instead of failing one test.
  void SetUp() override {
    folder.write("orgue.wri", kBaseOrgan);
    readOrganFile(organ, *folder.display.display, "orgue.wri");
  }
};

TEST_F(BaseOrgan, GeneralSettings) {
  EXPECT_EQ(organ.portBase, 0x378);  // not the 0x278 of PORT_BASE_HALL, read after it
  EXPECT_STREQ(organ.midiInputName, "Teensy MIDI");
  EXPECT_STREQ(organ.midiOutputName, "GrandOrgue");
  EXPECT_EQ(organ.keyboardCount, 3);
  EXPECT_EQ(organ.keyboardSpacing, 12);
  EXPECT_EQ(organ.stopGapX, 5);
  EXPECT_EQ(organ.stopGapY, 0);
  EXPECT_EQ(organ.rankCount, 4);
  EXPECT_EQ(organ.outputFlags, kDriveRelayCards);
  // 0 is the result of BOUTONS BLACK; GrammarVariants shows 15 for another word.
  EXPECT_EQ(organ.buttonTextColour, 0);
}

TEST_F(BaseOrgan, RankLinesAndTheirPictureGrid) {
  // x and y are the top left corner of the picture. Pictures are 50 wide and 20 high, three to a
  // row: 20, 70, 120, then the fourth goes back to x 20 and down to y 80 + 20 = 100.
  struct Expected {
    const char* name;
    int address;
    int cardType;
    char foundation;
    int x, y;
  } expected[] = {
      {"Bourdon 8", 0x378, 1, 'F', 20, 80},
      {"Montre 8", 0x10F, 2, 'F', 70, 80},
      {"Nasard", 0x37A, 0, 'A', 120, 80},      // unknown card word: drives no card
      {"Cor", 0x37B, 4, 'A', 20, 100},         // " FOND" after a blank is not FOND
  };
  for (int j = 0; j < 4; ++j) {
    const OutputRank& r = organ.ranks[j];
    const Expected& e = expected[j];
    EXPECT_STREQ(r.rankName, e.name);
    EXPECT_EQ(r.cardAddress, e.address) << e.name;
    EXPECT_EQ(r.cardType, e.cardType) << e.name;
    EXPECT_EQ(r.foundation, e.foundation) << e.name;
    expectRect(r.onImage.area, e.x, e.x + 50, e.y, e.y + 20, e.name);
    EXPECT_STREQ(r.offImage.caption, e.name);
  }
}

TEST_F(BaseOrgan, StopLinesAndTheirTails) {
  // ASSERT leaves the test at once, so a wrong count is reported before any block or stop is
  // indexed by it.
  ASSERT_EQ(organ.blockCount, 3);
  const StopBlock& go = organ.stopBlocks[0];
  EXPECT_STREQ(go.blockName, "GRAND ORGUE");
  // Holds a letter, not a plain flag: 0 for an ordinary block, 'T' for the coupler block.
  EXPECT_EQ(go.isCouplerBlock, 0);
  ASSERT_EQ(go.stopCount, 5);
  EXPECT_EQ(organ.stopBlocks[2].isCouplerBlock, 'T');
  // Five of these six are the stops of block 0; the coupler block's own stops are not counted.
  EXPECT_EQ(organ.stopCountBeforeLastBlock, 6);

  const Stop& montre = go.stops[0];
  // Number and box count come from one token: 12EXT3 gives stop 12 with 3 extension boxes.
  EXPECT_EQ(montre.stopNumber, 12);
  EXPECT_EQ(montre.extCount, 3);
  EXPECT_STREQ(montre.stopName, "Montre 8");
  EXPECT_EQ(montre.stopKind, 1);
  EXPECT_EQ(montre.presetNumber, 5);
  EXPECT_STREQ(go.stops[1].stopName, "");  // "*"
  EXPECT_EQ(go.stops[1].stopKind, 2);
  EXPECT_EQ(go.stops[1].presetNumber, 7);
  // The comment line before stop 14 is passed over.
  EXPECT_EQ(go.stops[2].stopNumber, 14);
  EXPECT_EQ(go.stops[2].stopKind, 0);
  // -1 means that the stop has no preset number, which keeps it apart from a real number.
  EXPECT_EQ(go.stops[2].presetNumber, -1);
  // A blank between the number and EXT: no boxes, and the 3 is never read.
  EXPECT_EQ(go.stops[3].stopNumber, 15);
  EXPECT_EQ(go.stops[3].extCount, 0);
  EXPECT_STREQ(go.stops[3].stopName, "Prestant");
  EXPECT_EQ(go.stops[4].stopNumber, 16);
  EXPECT_EQ(go.moveCounts[4], 0);
}

TEST_F(BaseOrgan, MovesKeepTheirKindLetters) {
  const StopBlock& go = organ.stopBlocks[0];
  // Moves are indexed by the stop's place in its block, then by move: [2] is stop 14, not stop
  // number 2.
  ASSERT_EQ(go.moveCounts[2], 2);
  const Move& m0 = go.moves[2][0];
  const Move& m1 = go.moves[2][1];
  EXPECT_EQ(m0.destination, 2);
  // A kind of 0 means that no letter was given; the coupler moves below carry 'C' on both sides.
  EXPECT_EQ(m0.destinationKind, 0);
  EXPECT_EQ(m0.source, 0);
  EXPECT_EQ(m0.sourceKind, 0);
  EXPECT_EQ(m0.firstDestination, 1);
  EXPECT_EQ(m0.firstSource, 1);
  EXPECT_EQ(m0.count, 61);
  EXPECT_EQ(m1.destination, 3);
  EXPECT_EQ(m1.firstDestination, 13);
  // 13 + 49 - 1 = 61, so this shifted move ends on the same last position as the first one, 1 + 61
  // - 1.
  EXPECT_EQ(m1.count, 49);

  const StopBlock& tirasses = organ.stopBlocks[2];
  ASSERT_EQ(tirasses.moveCounts[0], 1);
  const Move& c = tirasses.moves[0][0];
  EXPECT_EQ(c.destination, 1);
  EXPECT_EQ(c.destinationKind, 'C');
  EXPECT_EQ(c.source, 0);
  EXPECT_EQ(c.sourceKind, 'C');
  EXPECT_EQ(c.count, 32);
  // The slash is part of the name here and does not start a comment.
  EXPECT_STREQ(tirasses.stops[1].stopName, "Pos/GO");
}

TEST_F(BaseOrgan, StopGridTBoxesAndExtensionBoxes) {
  // Five stops of 60 x 40, two columns, gaps 5 and 0, from (10, 100).
  const int lefts[] = {10, 75, 10, 75, 10};
  // A column is 60 + 5 = 65 further right and a row 40 + 0 further down, so the fifth stop opens
  // the third row at 100 + 2 * 40 = 180.
  const int tops[] = {100, 100, 140, 140, 180};
  const StopBlock& go = organ.stopBlocks[0];
  for (int i = 0; i < 5; ++i) {
    const Stop& s = go.stops[i];
    expectRect(s.buttonArea, lefts[i], lefts[i] + 60, tops[i], tops[i] + 40, "button");
    expectRect(s.onImage.area, lefts[i], lefts[i] + 60, tops[i], tops[i] + 40, "on picture");
    // The T box is 12 x 7 and hangs directly under the button, from the same corner as the first
    // extension box.
    expectRect(s.tBoxArea, lefts[i], lefts[i] + 12, tops[i] + 40, tops[i] + 47, "T box");
    EXPECT_EQ(s.onImage.colour, 0);
    EXPECT_STREQ(s.offImage.caption, s.stopName);
  }
  // EXT 3 under the first stop, boxes of 10 x 6 side by side.
  for (int m = 0; m < 3; ++m)
    expectRect(go.stops[0].extensionAreas[m], 10 + 10 * m, 20 + 10 * m, 140, 146, "extension box");
  // The coupler block gets its boxes like any other.
  const Stop& tirasse = organ.stopBlocks[2].stops[0];
  EXPECT_EQ(tirasse.extCount, 2);
  expectRect(tirasse.extensionAreas[1], 410, 420, 330, 336, "coupler extension box");
}

TEST_F(BaseOrgan, PistonsAndControlButtons) {
  ASSERT_EQ(organ.pistonCount, 10);
  for (int k = 0; k < 10; ++k) {
    const Stop& p = organ.pistonBlock.stops[k];
    expectRect(p.buttonArea, 10 + 43 * k, 50 + 43 * k, 300, 320, "piston");
    // The std::string on the left makes this a comparison of text, not of pointers. Names count
    // from 0, as the index does.
    EXPECT_EQ(std::to_string(k), p.stopName);
    EXPECT_EQ(std::to_string(k), p.offImage.caption);
    EXPECT_EQ(p.stopNumber, -1);
  }
  expectRect(organ.enregButton.buttonArea, 200, 230, 0, 20, "ENREG");
  expectRect(organ.renvoiButton.buttonArea, 240, 270, 0, 20, "RENVOI");
  expectRect(organ.sensitifButton.buttonArea, 280, 310, 0, 20, "SENSITIF");
  expectRect(organ.incrButton.buttonArea, 320, 350, 0, 20, "INCR");
  expectRect(organ.decrButton.buttonArea, 360, 390, 0, 20, "DECR");
  // ENVOI: 100 right of ENREG, touched over ENREG's size, on at start.
  expectRect(organ.envoiButton.buttonArea, 300, 330, 0, 20, "ENVOI");
  // The picture is 70 wide but the touch area only 30, so the two rectangles must be checked
  // apart.
  expectRect(organ.envoiButton.onImage.area, 300, 370, 0, 20, "ENVOI picture");
  EXPECT_STREQ(organ.envoiButton.onImage.caption, "ENVOI ON");
  EXPECT_STREQ(organ.envoiButton.offImage.caption, "ENVOI OFF");
  EXPECT_EQ(organ.envoiButton.stateByte, 1);
  expectRect(organ.copyButton.onImage.area, 350, 390, 0, 20, "Copy");
  expectRect(organ.pasteButton.onImage.area, 400, 440, 0, 20, "Paste");
  EXPECT_STREQ(organ.pasteButton.offImage.caption, "Paste");
  // The background comes from the working folder, not "boutons".
  expectRect(organ.background.area, 400, 500, 0, 50, "background");
  // The file line reads EXPRESSION 590 60 620 270, that is left, top, right, bottom; expectRect
  // wants right before top.
  expectRect(organ.expressionButton.area, 590, 620, 60, 270, "expression");
  // Block cancel buttons: 80 right of and 15 above each block's first stop.
  expectRect(organ.blockRenvoiButtons[0].buttonArea, 90, 110, 85, 95, "cancel GO");
  // The block's first stop is at (400, 300): 400 + 80 = 480 and 300 - 15 = 285.
  expectRect(organ.blockRenvoiButtons[2].buttonArea, 480, 500, 285, 295, "cancel TIRASSES");
  expectRect(organ.tacetOnImage.area, 580, 630, 0, 20, "TACET");
  EXPECT_STREQ(organ.tacetOffImage.caption, "TACET");
  // Must hold before the sliders are reached through the pointer.
  ASSERT_TRUE(organ.pulse);
  expectRect(organ.pulse->periodSlider.area, 150, 240, 440, 460, "period slider");
  EXPECT_STREQ(organ.pulse->ratioSlider.title, "RATIO %");
}

TEST_F(BaseOrgan, Mixture) {
  ASSERT_EQ(organ.mixtureCount, 1);
  const MixtureRecord& m = organ.mixtures[0];
  EXPECT_EQ(m.stopNumber, 16);
  EXPECT_EQ(m.rowCount, 2);
  EXPECT_EQ(m.noteCount, 2);
  EXPECT_EQ(m.mixtureKeyboard, 0);
  EXPECT_EQ(m.keyPositions[0], 0);
  EXPECT_EQ(m.keyPositions[1], 1);
  // Tables are indexed by row, then note. Row 0 stays on rank index 2 for both notes while its
  // pipe goes from 12 to 13; row 1 uses rank index 3 with pipes 19 and 20.
  EXPECT_EQ(m.rankIndexes[0][0], 2);
  EXPECT_EQ(m.rankIndexes[0][1], 2);
  EXPECT_EQ(m.rankIndexes[1][0], 3);
  EXPECT_EQ(m.pipeBits[0][0], 12);
  EXPECT_EQ(m.pipeBits[0][1], 13);
  EXPECT_EQ(m.pipeBits[1][0], 19);
  EXPECT_EQ(m.pipeBits[1][1], 20);
}

// Files that differ from the base by one detail and still load.
TEST(OrganFile, GrammarVariants) {
  // Each case replaces `from` by `to` in the base organ. The checks are plain function pointers,
  // so their lambdas cannot capture and see nothing but the loaded organ.
  struct Case {
    const char* name;
    const char* from;
    const char* to;
    void (*check)(const Organ&);
  } cases[] = {
      {"blank after the colon belongs to the device name", "MIDI_INPUTS:Teensy", "MIDI_INPUTS: Teensy",
       [](const Organ& o) { EXPECT_STREQ(o.midiInputName, " Teensy MIDI"); }},
      {"any colour word but BLACK gives white numbers", "BOUTONS BLACK", "BOUTONS WHITE",
       [](const Organ& o) { EXPECT_EQ(o.buttonTextColour, 15); }},
      {"no MIXTURES section", "MIXTURES\n", "",
       [](const Organ& o) { EXPECT_EQ(o.mixtureCount, 0); }},
      {"NBJEUX 3 with two JEU: the third record stays empty", "NBJEUX 1\n",
       "NBJEUX 3\nJEU 20 NBRANGS 1 NBNOTES 1 NBCLAV 1\n5 1 5\n",
       [](const Organ& o) {
         // The count comes from NBJEUX, not from the records found. The added JEU 20 stands ahead
         // of the base record, which moves stop 16 to index 1.
         ASSERT_EQ(o.mixtureCount, 3);
         EXPECT_EQ(o.mixtures[0].stopNumber, 20);
         EXPECT_EQ(o.mixtures[1].stopNumber, 16);
         EXPECT_EQ(o.mixtures[2].rowCount, 0);
         EXPECT_EQ(o.mixtures[2].noteCount, 0);
       }},
      {"EXPRESSION absent keeps the standard bar", "EXPRESSION 590 60 620 270\n", "",
       [](const Organ& o) {
         EXPECT_EQ(o.expressionButton.area.left, 600);
         EXPECT_EQ(o.expressionButton.area.bottom, 280);
       }},
      {"long names are cut to 31 characters", "Bourdon 8;378",
       "Bourdon 8 avec un nom beaucoup trop long;378",
       [](const Organ& o) {
         // The 31st character is the blank after "beaucoup", so the stored name ends with it. The
         // address check then proves that the rest of the long name was passed over.
         EXPECT_STREQ(o.ranks[0].rankName, "Bourdon 8 avec un nom beaucoup ");
         EXPECT_EQ(o.ranks[0].cardAddress, 0x378);
       }},
  };
  for (const Case& c : cases) {
    // Failures inside a check do not say which case was running; the trace adds its name.
    SCOPED_TRACE(c.name);
    OrganFolder folder("organfile_variant");
    folder.write("orgue.wri", organWith(c.from, c.to));
    Organ organ;
    readOrganFile(organ, *folder.display.display, "orgue.wri");
    c.check(organ);
  }
}

TEST(OrganFile, WindowsLineEndingsReadTheSame) {
  OrganFolder folder("organfile_crlf");
  std::string text;
  // Puts a '\r' before each '\n' and changes nothing else, so the expected values are those of the
  // base organ.
  for (char ch : std::string(kBaseOrgan)) {
    if (ch == '\n') text += '\r';
    text += ch;
  }
  folder.write("orgue.wri", text);
  Organ organ;
  readOrganFile(organ, *folder.display.display, "orgue.wri");
  // A '\r' kept at the end of a text would make these comparisons fail. The numbers further down
  // show that the reads stay in step through stops, moves and mixtures.
  EXPECT_STREQ(organ.midiInputName, "Teensy MIDI");
  EXPECT_STREQ(organ.ranks[3].rankName, "Cor");
  EXPECT_EQ(organ.ranks[0].foundation, 'F');
  EXPECT_STREQ(organ.stopBlocks[2].blockName, "TIRASSES");
  EXPECT_EQ(organ.stopBlocks[0].stops[0].presetNumber, 5);
  EXPECT_EQ(organ.stopBlocks[0].moves[2][1].count, 49);
  EXPECT_EQ(organ.mixtures[0].pipeBits[1][1], 20);
}

}  // namespace
