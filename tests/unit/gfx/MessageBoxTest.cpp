// The message box drawn in the main window: its layout on the first screen,
// and its wait for OK driven by events, as a finger and a keyboard would.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "gfx/Display.h"
#include "gfx/MessageBox.h"
#include "gfx/MessageBoxDrawn.h"
#include "platform/ExitCodes.h"
#include "platform/Text.h"
#include "support/TestSupport.h"

using platform::Event;
using platform::EventType;

namespace {

uint32_t rgb(int colour) {
  const platform::Rgb& c = kColourTable[colour];
  return uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
}

std::string withoutSpaces(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != ' ' && c != '\n') out += c;
  return out;
}

const std::string kLongPath =
    "C:\\Orgues\\Saint-Etienne\\boutons\\jeu_anche_allume_nom_bien_trop_long_pour_une_seule_ligne.bmp";

TEST(MessageBoxLayout, TextIsWrappedInsideABoxOnTheFirstScreen) {
  struct Setting {
    int screens, pixelWidth, pixelHeight;
  } settings[] = {{2, 2560, 740}, {1, 640, 480}, {1, 1024, 768}, {3, 1920, 480}};
  const std::string manyLines = [] {
    std::string t = "***ERREUR FICHIER TIRASSES";
    for (int i = 1; i <= 18; ++i) t += "\nbloc 4 TIRASSES, jeu " + std::to_string(40 + i) + " : clavier 9 inexistant";
    return t;
  }();
  struct Text {
    std::string text, caption;
  } texts[] = {
      {"ERREUR MIDI OUT", "SORTIE MIDI"},
      {W("Pas de fichiers des combinaisons enregistrées : le pupitre vous en crée un nouveau, vide, "
         "à la place de celui qui manque dans le dossier de l'orgue"),
       "WARNING COMBINAISON"},
      {W("Erreur Répertoire boutons\nClicker sur OK pour terminer\n") + kLongPath, kLongPath},
      {manyLines, "O_MOVES.H"},
  };
  for (const Setting& s : settings) {
    HeadlessDisplay h(s.screens, s.pixelWidth, s.pixelHeight);
    Display& d = *h.display;
    for (const Text& t : texts) {
      SCOPED_TRACE(t.caption + " at " + std::to_string(s.pixelWidth) + "x" + std::to_string(s.pixelHeight));
      MessageBoxLayout box = layoutMessageBox(d, t.text, t.caption);
      EXPECT_GE(box.frame.left, 0);
      EXPECT_LE(box.frame.right, 640);
      EXPECT_GE(box.frame.top, 0);
      EXPECT_LE(box.frame.bottom, 480);
      EXPECT_NEAR((box.frame.left + box.frame.right) / 2, 320, 1);
      // The OK button: a finger's size, under the text, inside the box.
      EXPECT_GE(box.ok.area.bottom - box.ok.area.top, 40);
      EXPECT_GE(box.ok.area.top, box.textArea.bottom);
      EXPECT_LE(box.ok.area.bottom, box.frame.bottom);
      EXPECT_LE(box.titleBar.bottom, box.textArea.top);
      ASSERT_FALSE(box.lines.empty());
      EXPECT_LE(box.textArea.top + static_cast<int>(box.lines.size()) * box.linePitch, box.textArea.bottom);
      DrawingIn main(d, kMainWindow);
      d.selectFont(box.textFont);
      for (const std::string& line : box.lines) EXPECT_LE(d.textWidth(line), box.textArea.right - box.textArea.left);
      d.selectFont(2);
      for (const std::string& line : box.titleLines) EXPECT_LE(d.textWidth(line), box.frame.right - box.frame.left);
      // Nothing of the text is lost to the wrapping, unless the box could
      // not hold it: then the last line says so.
      std::string joined;
      for (const std::string& line : box.lines) joined += line;
      if (joined.back() == '\x85') {
        EXPECT_EQ(withoutSpaces(t.text).rfind(withoutSpaces(joined.substr(0, joined.size() - 1)), 0), 0u);
      } else {
        EXPECT_EQ(withoutSpaces(joined), withoutSpaces(t.text));
        EXPECT_GE(box.lines.size(), static_cast<size_t>(std::count(t.text.begin(), t.text.end(), '\n')));
      }
    }
  }
  // The whole report fits two screens of 740 pixels, in the smaller font.
  HeadlessDisplay h(2, 2560, 740);
  MessageBoxLayout report = layoutMessageBox(*h.display, manyLines, "O_MOVES.H");
  EXPECT_EQ(report.lines.size(), 19u);
  EXPECT_EQ(report.lines.back().back(), 't');
}

// The box driven by events on the scripted backend, as it is in a window.
struct DrawnBoxTest : ::testing::Test {
  HeadlessDisplay h;
  Display& d = *h.display;
  std::deque<std::function<void()>> steps;
  int stepsRun = 0;

  void SetUp() override {
    d.drawnMessageBoxes = true;
    h.ws.scripted.feed = [this] {
      if (steps.empty()) return false;
      auto step = steps.front();
      steps.pop_front();
      ++stepsRun;
      step();
      return true;
    };
  }
  void post(EventType t, int x = 0, int y = 0, int value = 0) {
    h.ws.scripted.ready.push_back(Event{t, kMainWindow, x, y, value});
  }
  // A touch at a logical point: the press now, the release after a pass.
  void touch(int x, int y) {
    const int px = (x * d.pixelWidth + d.logicalWidth * d.screens - 1) / (d.logicalWidth * d.screens);
    const int py = (y * d.pixelHeight + d.logicalHeight - 1) / d.logicalHeight;
    post(EventType::LeftDown, px, py);
    h.ws.scripted.afterPass.push_back(Event{EventType::LeftUp, kMainWindow, px, py, 0});
  }
  void touch(const Rect& r) { touch((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
  void typed(int vk, int ch) {
    post(EventType::KeyDown, 0, 0, vk);
    if (ch) post(EventType::Char, 0, 0, ch);
  }
  uint32_t at(int x, int y) { return h.main().pixel(d.toPixelX(x), d.toPixelY(y)); }
  // A point of the OK button's face, clear of its bevel and its label.
  uint32_t okFace(const MessageBoxLayout& box) { return at(box.ok.area.left + 8, (box.ok.area.top + box.ok.area.bottom) / 2); }
};

constexpr char kText[] = "ERREUR MIDI OUT";
constexpr char kCaption[] = "SORTIE MIDI";

TEST_F(DrawnBoxTest, DrawnOnTheFirstScreenUntilATouchOnOk) {
  d.selectFill(kRed);
  d.fillRect(0, 0, 1280, 480);
  const MessageBoxLayout box = layoutMessageBox(d, kText, kCaption);
  // A press the console had not handled yet when the box came up.
  d.leftPress = 1;
  d.pointerX = 30;
  d.pointerY = 40;
  steps.push_back([&] {
    EXPECT_EQ(okFace(box), rgb(kLightSeaGreen));
    EXPECT_EQ(at(box.titleBar.left + 3, box.titleBar.top + 3), rgb(kBlue));
    EXPECT_EQ(at(960, 240), rgb(kRed));  // the second screen is left alone
    EXPECT_EQ(at(5, 5), rgb(kRed));
    touch(box.frame.left + 5, box.textArea.top + 2);  // on the box, not on OK
  });
  steps.push_back([&] { touch(box.ok.area.left - 20, box.ok.area.bottom - 2); });
  steps.push_back([&] { touch(box.frame.left + 5, 5); });  // off the box
  steps.push_back([&] {
    EXPECT_EQ(okFace(box), rgb(kLightSeaGreen));
    touch(box.ok.area);
  });
  d.messageBox(kText, kCaption);
  EXPECT_EQ(stepsRun, 4);
  EXPECT_TRUE(steps.empty());
  // The box is gone, the panel is drawn again at the next pass.
  EXPECT_EQ(okFace(box), rgb(kBlack));
  EXPECT_EQ(d.panelRedraw, kRedrawFull);
  // None of the box's touches reaches the console; its own press is back.
  d.takeHeldPress();
  EXPECT_EQ(d.leftPress, 1);
  EXPECT_EQ(d.press().x, 30);
  EXPECT_EQ(d.press().y, 40);
  EXPECT_EQ(d.heldCount, 0);
}

TEST_F(DrawnBoxTest, EnterEscOrSpaceConfirmAndTypedKeysAreDropped) {
  struct Case {
    const char* name;
    int vk, ch;
  } cases[] = {{"Enter", kKeyEnter, kKeyEnter}, {"Esc", kKeyEsc, kKeyEsc}, {"space", kKeySpace, ' '}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stepsRun = 0;
    // Typed before the box: still the console's after it.
    d.keyBuffer.put(kKeyS);
    steps.push_back([&] {
      typed(kKeyD, 'd');
      typed(kKeyV, 'v');
    });
    steps.push_back([&] { typed(c.vk, c.ch); });
    steps.push_back([] { ADD_FAILURE() << "the box still waits"; });
    d.messageBox(kText, kCaption);
    EXPECT_EQ(stepsRun, 2);
    steps.clear();
    EXPECT_EQ(d.readKey(), kKeyS);
    EXPECT_EQ(d.keyAvailable(), 0);
  }
}

TEST_F(DrawnBoxTest, OnlyTheLeftTouchOnOkAnswersAndNoneReachesTheConsole) {
  const MessageBoxLayout box = layoutMessageBox(d, kText, kCaption);
  const int px = d.toPixelX((box.ok.area.left + box.ok.area.right) / 2);
  const int py = d.toPixelY((box.ok.area.top + box.ok.area.bottom) / 2);
  steps.push_back([&] {
    post(EventType::RightDown, px, py);
    post(EventType::RightUp, px, py);
  });
  steps.push_back([&] { post(EventType::Wheel, px, py, 120); });
  steps.push_back([&] { touch(box.ok.area); });
  d.messageBox(kText, kCaption);
  EXPECT_EQ(stepsRun, 3);
  d.takeHeldPress();
  EXPECT_EQ(d.leftPress, 0);
  EXPECT_EQ(d.rightPress, 0);
}

TEST_F(DrawnBoxTest, SecondaryWindowsStepAsideWhileTheBoxIsUp) {
  d.openWindow(kMonitorWindow, "INPUT MONITOR", 100, 100, 200, 40, kBlack);
  ASSERT_TRUE(h.ws.visible[kMonitorWindow]);
  steps.push_back([&] {
    EXPECT_FALSE(h.ws.visible[kMonitorWindow]);
    typed(kKeyEnter, kKeyEnter);
  });
  d.messageBox(kText, kCaption);
  EXPECT_EQ(stepsRun, 1);
  EXPECT_TRUE(h.ws.visible[kMonitorWindow]);
}

// A box asked for while one is up (here by a pointer move the console
// answers) is shown over it; once it is confirmed the first one shows again
// and still waits for its own OK.
std::vector<std::string> gNestedOrder;
constexpr char kSecondText[] = "Second\n2\n3\n4\n5\n6\n7";

TEST_F(DrawnBoxTest, ABoxShownWhileOneIsUpComesFirstThenTheOther) {
  gNestedOrder.clear();
  const WindowHooks saved = gWindowHooks;
  gWindowHooks.pointerMoved = [](void*, WindowId) {
    gNestedOrder.push_back("second shown");
    showMessageBox(kSecondText, "DEUXIEME");
    gNestedOrder.push_back("second closed");
  };
  const MessageBoxLayout first = layoutMessageBox(d, kText, kCaption);
  const MessageBoxLayout second = layoutMessageBox(d, kSecondText, "DEUXIEME");
  ASSERT_GT(second.ok.area.top, first.ok.area.bottom);  // the two OK buttons lie apart
  steps.push_back([&] { post(EventType::Move, 10, 10); });
  steps.push_back([&] {
    EXPECT_EQ(okFace(second), rgb(kLightSeaGreen));
    touch(second.ok.area);
  });
  steps.push_back([&] {
    EXPECT_EQ(gNestedOrder, (std::vector<std::string>{"second shown", "second closed"}));
    EXPECT_EQ(okFace(first), rgb(kLightSeaGreen));
    touch(first.ok.area);
  });
  d.messageBox(kText, kCaption);
  gWindowHooks = saved;
  EXPECT_EQ(stepsRun, 3);
  EXPECT_EQ(d.leftPress, 0);
}

TEST_F(DrawnBoxTest, TheDesktopClosingTheConsoleEndsTheBoxToo) {
  steps.push_back([&] { post(EventType::Close); });
  EXPECT_EXIT(d.messageBox(kText, kCaption), ::testing::ExitedWithCode(kExitMainWindowClosed & 0xFF), "");
}

// Headless runs, and any box before the main window exists, keep the line
// on standard error and go on at once.
TEST(MessageBoxLine, HeadlessOrBeforeTheMainWindowTheBoxIsALine) {
  struct Case {
    const char* name;
    bool drawn, mainWindow;
  } cases[] = {{"headless", false, true}, {"before the main window", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessDisplay h;
    Display& d = *h.display;
    d.drawnMessageBoxes = c.drawn;
    d.window[kMainWindow] = c.mainWindow;
    bool fed = false;
    h.ws.scripted.feed = [&] { return fed = true, false; };
    ::testing::internal::CaptureStderr();
    showMessageBox(W("Curseur mal défini"), "SORTIE MIDI");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "MESSAGEBOX SORTIE MIDI | Curseur mal défini\n");
    EXPECT_FALSE(fed);
    EXPECT_EQ(h.main().pixel(640, 370), 0u);
  }
}

}  // namespace
