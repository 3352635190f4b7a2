#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ConsoleFixture.h"
#include "organ/Combinations.h"
#include "organ/Keypad.h"

namespace {
// Keypad keys in grid order: 7 8 9 / 4 5 6 / 1 2 3 / 0 Sup OK.
int keypadKey(char c) {
  const std::string order = "789456123";
  if (c == '0') return 9;
  if (c == 'S') return 10;
  if (c == 'K') return 11;
  return static_cast<int>(order.find(c));
}
// Name keyboard keys by caption ("<" is the backspace key, the last one).
int nameKey(const std::string& caption) {
  static const char* const keys[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "DEL",
                                     "ESC", "A", "Z", "E", "R", "T", "Y", "U", "I", "O", "P",
                                     "Q", "S", "D", "F", "G", "H", "I", "J", "K", "L", "M",
                                     "MAJ", "W", "X", "C", "V", "B", "N", " ", "OK"};
  if (caption == "<") return 43;
  for (int i = 0; i < 42; ++i)
    if (caption == keys[i]) return i;
  return -1;
}
}  // namespace

// The keypad keeps three digits, "Sup" takes the last one back, "OK" makes
// the number current and recalls it without announcing it.
TEST_F(ConsoleTest, KeypadTypesACombinationNumber) {
  build({2, 1});
  stop(0, 1).stateByte = 1;
  std::strcpy(o().combinationNameText, "Douze");
  storeCombination(o(), 12);
  stop(0, 1).stateByte = 0;

  press(o().combinationNumberButton.area);
  touchCombinationNumber(o(), d(), pressed());
  EXPECT_EQ(o().numberEntryActive, 1);
  EXPECT_EQ(o().panelActive, 0);
  EXPECT_EQ(o().activeScreen, 3);
  EXPECT_TRUE(hd.ws.visible[kKeypadWindow]);

  struct Step {
    char key;
    int number;
    const char* label;
  } steps[] = {{'1', 1, "  1"}, {'2', 12, " 12"}, {'3', 123, "123"}, {'4', 123, "123"},
               {'S', 12, " 12"}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.key);
    press(o().numericKeypad.stops[keypadKey(s.key)].buttonArea);
    numberKeypadPress(o(), d(), pressed());
    EXPECT_EQ(o().typedNumber, s.number);
    EXPECT_EQ(o().combinationNumberButton.labelText(), s.label);
  }
  press(o().numericKeypad.stops[keypadKey('K')].buttonArea);
  numberKeypadPress(o(), d(), pressed());
  EXPECT_EQ(o().currentCombination, 12);
  EXPECT_EQ(stop(0, 1).stateByte, 1);
  EXPECT_EQ(o().combinationNameButton.labelText(), "Douze");
  EXPECT_EQ(o().numberEntryActive, 0);
  EXPECT_EQ(o().panelActive, 1);
  EXPECT_EQ(o().activeScreen, 1);
  EXPECT_FALSE(hd.ws.visible[kKeypadWindow]);
  EXPECT_TRUE(sent().empty());

  // A new entry starts from nothing.
  press(o().numericKeypad.stops[keypadKey('7')].buttonArea);
  numberKeypadPress(o(), d(), pressed());
  EXPECT_EQ(o().typedNumber, 7);
}

// The keypad and the name keyboard open under the field they type into and
// never cover it, wherever an organ file puts the field: just below it (not
// above y 50), or above it near the screen's bottom.
TEST_F(ConsoleTest, TypingWindowsLeaveTheirFieldInSight) {
  build({2, 1});
  struct Case {
    int top, bottom;
    bool below;
  } cases[] = {{0, 35, true}, {200, 240, true}, {430, 470, false}};
  struct Window {
    WindowId id;
    Rect* field;
    void (*open)(Organ&, Display&);
  } windows[] = {{kKeypadWindow, &o().combinationNumberButton.area, openNumberKeypad},
                 {kNameKeyboardWindow, &o().combinationNameButton.area, openNameKeyboard}};
  for (const Window& w : windows) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << w.id << " field " << c.top << ".." << c.bottom);
      w.field->top = c.top;
      w.field->bottom = c.bottom;
      w.open(o(), d());
      const int y = hd.ws.position[w.id].y, height = hd.ws.canvas[w.id].height();
      const int fieldTop = hd.display->toPixelY(c.top), fieldBottom = hd.display->toPixelY(c.bottom);
      if (c.below) {
        EXPECT_GT(y, fieldBottom);
        EXPECT_GE(y, hd.display->toPixelY(50));
      } else {
        EXPECT_LT(y + height, fieldTop);
        EXPECT_GE(y, 0);
      }
    }
  }
}

// The name keyboard types small letters until MAJ, erases with the backspace
// key and DEL, stops at 18 characters, and OK puts the name on the label; the
// name becomes a combination's only through ENREG.
TEST_F(ConsoleTest, NameKeyboardEditsTheName) {
  build({1, 1});
  press(o().combinationNameButton.area);
  touchCombinationName(o(), d(), pressed());
  EXPECT_EQ(o().nameEntryActive, 1);
  EXPECT_EQ(o().activeScreen, 4);

  auto type = [&](std::initializer_list<const char*> captions) {
    for (const char* c : captions) {
      press(o().textKeyboard.stops[nameKey(c)].buttonArea);
      nameKeyboardPress(o(), d(), pressed());
    }
  };
  type({"P", "L", "E", "I", "N", " ", "J", "E", "U"});
  EXPECT_STREQ(o().combinationNameText, "plein jeu");
  type({"<", "<", "<", "MAJ", "J", "E", "U", "MAJ", "X", "ESC", "<"});
  EXPECT_STREQ(o().combinationNameText, "plein JEUx");
  EXPECT_EQ(o().combinationNameButton.labelText(), "plein JEUx");
  type({"DEL"});
  EXPECT_STREQ(o().combinationNameText, "");
  for (int i = 0; i < 25; ++i) type({"A"});
  EXPECT_EQ(std::strlen(o().combinationNameText), 18u);

  type({"DEL", "T", "U", "T", "T", "I", "OK"});
  EXPECT_EQ(o().combinationNameButton.labelText(), "tutti");
  EXPECT_EQ(o().nameEntryActive, 0);
  EXPECT_EQ(o().panelActive, 1);
  EXPECT_EQ(hd.display->redrawRequest, 3);
  // OK gives the name to the current combination at once, without ENREG.
  EXPECT_STREQ(o().combinationNames[0], "tutti");
}
