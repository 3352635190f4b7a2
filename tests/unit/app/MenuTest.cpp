// The on-screen menu, the keyboard mode button, the typed key commands and
// the farewell screen, on a small organ held in memory and a scratch folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/Console.h"
#include "app/Menu.h"
#include "gfx/Display.h"
#include "gfx/FileChooser.h"
#include "organ/Organ.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "platform/Windows.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using platform::Event;
using platform::EventType;

namespace {

constexpr int kStops = 3;
constexpr size_t kFileSize = 1000 * (kStops + 64);

std::string cwd() {
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) ? buf : "";
}

uint32_t rgb(int c) {
  const platform::Rgb& k = kColourTable[c];
  return uint32_t{k.r} << 16 | uint32_t{k.g} << 8 | k.b;
}

// Menu button i: the column of 120 x 20 buttons from the top-left corner.
Rect item(int i) { return Rect{0, 120, 20 * i, 20 * i + 20}; }

struct MenuTest : ::testing::Test {
  HeadlessDisplay h;
  Display& d = *h.display;
  std::unique_ptr<Organ> organ = std::make_unique<Organ>();
  Organ& o = *organ;
  std::string root;
  std::string startDir = cwd();
  // Run when the program waits for a touch (the farewell screen).
  std::function<void()> onWait = [] {};

  void SetUp() override {
    root = makeScratchDir("menu");
    ASSERT_EQ(chdir(root.c_str()), 0);
    gOrgan = &o;
    for (int i = 0; i < kMenuButtons; ++i) {
      o.menuButtons[i].area = item(i);
      o.menuButtons[i].font = 10;
      o.menuButtons[i].align = 0;
    }
    // One block of three stops and its combination memory.
    o.blockCount = 1;
    o.stopBlocks.reset(new StopBlock[1]);
    o.stopBlocks[0].createStops(kStops);
    o.blockOffsets.reset(new int32_t[1]{0});
    o.combinationStride = kStops;
    o.combinationMemory.reset(new uint8_t[1000 * kStops]());
    std::strcpy(o.organFilePath, "orgue.wri");
    std::strcpy(o.combinationFilePath, "orgue.ORG");
    h.ws.scripted.feed = [this] {
      onWait();
      // A touch ends any wait for one.
      h.ws.scripted.ready.push_back(Event{EventType::LeftDown, 0, 10, 10, 0});
      h.ws.scripted.afterPass.push_back(Event{EventType::LeftUp, 0, 10, 10, 0});
      return true;
    };
  }
  void TearDown() override {
    gOrgan = nullptr;
    ASSERT_EQ(chdir(startDir.c_str()), 0);
  }

  int press(int x, int y) { return menuHandler(o, Press{kMainWindow, x, y}); }
  int press(const Rect& r) { return press((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
  int command(int i) {
    if (o.menuOpen == 0) {
      EXPECT_EQ(press(item(0)), 1);
    }
    return press(item(i));
  }
};

TEST_F(MenuTest, FoldingRules) {
  // Folded: only "Menu" acts; a press on a command's place reaches the panel.
  EXPECT_EQ(press(item(3)), -1);
  EXPECT_EQ(o.menuOpen, 0);
  EXPECT_EQ(d.redrawRequest, 0);
  // The edge shared by "Menu" and the first command belongs to both: "Menu" wins.
  EXPECT_EQ(press(120, 20), 1);
  EXPECT_EQ(o.menuOpen, 1);
  EXPECT_EQ(h.main().pixel(d.toPixelX(60), d.toPixelY(190)), rgb(kBlue));  // "Exit" drawn
  // Unfolded: "Menu" again, or a press elsewhere, folds it.
  EXPECT_EQ(press(item(0)), -1);
  EXPECT_EQ(o.menuOpen, 0);
  EXPECT_EQ(d.redrawRequest, 3);
  EXPECT_EQ(d.currentWindow, 0);
  press(item(0));
  d.redrawRequest = 0;
  EXPECT_EQ(press(400, 300), -1);
  EXPECT_EQ(o.menuOpen, 0);
  EXPECT_EQ(d.redrawRequest, 3);
}

TEST_F(MenuTest, OpenOrganFileRestartsWithTheChosenFile) {
  fs::create_directories(root + "/autre");
  writeText(root + "/autre/nef.wri", "x");
  queueChooserCancel(d);
  EXPECT_EQ(command(1), -1);  // the main loop folds the menu
  EXPECT_EQ(d.panelRedraw, 3);
  EXPECT_STREQ(o.organFilePath, "orgue.wri");

  queueChooserAnswer(d, "autre/nef.wri");
  EXPECT_EQ(command(1), 2);
  EXPECT_STREQ(o.organFilePath, (root + "/autre/nef.wri").c_str());
  EXPECT_EQ(cwd(), root + "/autre");  // pictures and logs of the next load come from there
}

TEST_F(MenuTest, OpenOrganFileRefusesAPathTheNextCycleCannotHold) {
  // 256 to 259 characters fit the chooser but not the organ's 256-byte path.
  // The path is made 257 long from wherever the scratch folder lies: folders
  // of at most 200 characters (a name holds 255), then the file.
  constexpr size_t kLength = 257;
  constexpr size_t kFolderName = 200;
  const std::string file = ".wri";
  ASSERT_LT(root.size() + 2 + file.size(), kLength) << "scratch folder too deep: " << root;
  std::string folder = root;
  while (kLength - folder.size() > 1 + kFolderName + 1 + 1 + file.size())
    folder += "/" + std::string(kFolderName, 'd');
  fs::create_directories(folder);
  std::string path = folder + "/" + std::string(kLength - folder.size() - 1 - file.size(), 'n') + file;
  ASSERT_EQ(path.size(), kLength);
  queueChooserAnswer(d, path);
  EXPECT_EQ(command(1), -1);
  EXPECT_STREQ(o.organFilePath, "orgue.wri");
}

TEST_F(MenuTest, OpenCombinationsThenSaveWritesTheBareNameInTheNewFolder) {
  queueChooserCancel(d);
  EXPECT_EQ(command(2), 1);
  EXPECT_EQ(o.menuOpen, 1);  // cancelled: the menu stays open

  // A combination file elsewhere whose combination 0 has a stop on and a name.
  fs::create_directories(root + "/jeux");
  std::string bytes(kFileSize, '\0');
  bytes[1] = 1;
  std::memcpy(&bytes[1000 * kStops], "Entree", 6);
  writeText(root + "/jeux/dimanche.ORG", bytes);
  o.currentCombination = 7;
  o.combinationNumberButton.setLabel("  7");
  queueChooserAnswer(d, root + "/jeux/dimanche.ORG");
  EXPECT_EQ(press(item(2)), 1);
  EXPECT_EQ(o.menuOpen, 0);
  EXPECT_EQ(o.currentCombination, 0);
  // The number shown is the combination ENREG now stores into.
  EXPECT_EQ(o.combinationNumberButton.labelText(), "  0");
  EXPECT_EQ(o.stopBlocks[0].stops[1].stateByte, 1);
  EXPECT_STREQ(o.combinationFilePath, "dimanche.ORG");
  EXPECT_EQ(o.combinationFileButton.labelText(), "dimanche.ORG");
  EXPECT_EQ(o.combinationNameButton.labelText(), "Entree");
  EXPECT_NE(h.ws.title[0].find("dimanche.ORG"), std::string::npos);
  EXPECT_EQ(d.redrawRequest, 3);

  // Save: the bare name, resolved from the folder the chooser moved to.
  o.stopBlocks[0].stops[2].stateByte = 1;
  o.combinationMemory[2] = 1;
  EXPECT_EQ(command(3), -1);
  EXPECT_EQ(o.menuOpen, 0);
  std::string saved = readText(root + "/jeux/dimanche.ORG");
  ASSERT_EQ(saved.size(), kFileSize);
  EXPECT_EQ(saved[2], 1);
  EXPECT_FALSE(fs::exists(root + "/dimanche.ORG"));
}

TEST_F(MenuTest, SaveAsStoresTheStopsAndAddsTheExtension) {
  struct Case {
    const char* answer;
    const char* file;
  } cases[] = {{"essai", "essai.ORG"}, {"soir.org", "soir.org"}};
  for (const auto& c : cases) {
    o.currentCombination = 5;
    o.stopBlocks[0].stops[1].stateByte = 1;
    queueChooserAnswer(d, c.answer);
    EXPECT_EQ(command(4), 1) << c.answer;
    EXPECT_EQ(o.menuOpen, 0);
    EXPECT_STREQ(o.combinationFilePath, c.file);
    EXPECT_EQ(o.combinationFileButton.labelText(), c.file);
    std::string saved = readText(root + "/" + c.file);
    ASSERT_EQ(saved.size(), kFileSize) << c.file;
    EXPECT_EQ(saved[5 * kStops + 1], 1);  // combination 5, stop 1
  }
  queueChooserCancel(d);
  EXPECT_EQ(command(4), -1);
  EXPECT_EQ(o.menuOpen, 0);
  EXPECT_STREQ(o.combinationFilePath, "soir.org");
}

TEST_F(MenuTest, MonitorDocumentationAndMidiFileCommands) {
  EXPECT_EQ(command(7), -1);
  EXPECT_TRUE(h.ws.exists[4]);
  EXPECT_TRUE(h.ws.visible[4]);
  EXPECT_EQ(h.ws.title[4], "INPUT MONITOR");
  EXPECT_EQ(o.inputMonitorActive, 1);
  EXPECT_EQ(d.redrawRequest, 3);  // the fold comes after the monitor's request
  EXPECT_EQ(d.currentWindow, 0);
  EXPECT_EQ(o.menuOpen, 0);

  // The documentation is the console's own pages (no help.rtf here: none),
  // never a program started.
  platform::recordSpawnsOnly(true);
  const size_t spawns = platform::recordedSpawns().size();
  EXPECT_EQ(command(8), -1);
  EXPECT_EQ(platform::recordedSpawns().size(), spawns);
  EXPECT_EQ(o.menuOpen, 0);

  // The player's chooser cancelled at once: the panel comes back whole.
  d.panelRedraw = 0;
  queueChooserCancel(d);
  EXPECT_EQ(command(5), 1);
  EXPECT_EQ(d.panelRedraw, 1);
  EXPECT_EQ(o.menuOpen, 0);
  // The recorder screen holds the main window until its "RETOUR": one touch
  // there, then time passes.
  bool touched = false;
  h.ws.scripted.feed = [this, &touched] {
    auto& s = h.ws.scripted;
    if (touched) {
      s.waitRemaining += 100;
      return true;
    }
    touched = true;
    const int x = d.toPixelX(590), y = d.toPixelY(460);
    s.ready.push_back(Event{EventType::LeftDown, 0, x, y, 0});
    s.afterPass.push_back(Event{EventType::LeftUp, 0, x, y, 0});
    return true;
  };
  d.panelRedraw = 0;
  EXPECT_EQ(command(6), 1);
  EXPECT_EQ(d.panelRedraw, 1);
  EXPECT_EQ(o.activeScreen, kScreenPanel);
  EXPECT_EQ(o.menuOpen, 0);
}

TEST_F(MenuTest, ExitSavesBeforeTheFarewellAndEnds) {
  d.openWindow(kRanksWindow, "REGISTRES REELS", 0, 100, 640, 200, kDarkSlateGrey);
  bool savedWhenWaiting = false;
  onWait = [&] { savedWhenWaiting = fs::exists(root + "/orgue.ORG"); };
  EXPECT_EQ(command(9), 0);
  EXPECT_TRUE(savedWhenWaiting);
  EXPECT_FALSE(h.ws.visible[5]);
  // The farewell text, yellow, on the cleared main window.
  bool yellow = false;
  for (int x = d.toPixelX(10); x < d.toPixelX(300) && !yellow; ++x)
    for (int y = d.toPixelY(170); y < d.toPixelY(205) && !yellow; ++y)
      yellow = h.main().pixel(x, y) == rgb(kYellow);
  EXPECT_TRUE(yellow);
}

TEST_F(MenuTest, KeyboardModeButtonShowsAndHidesTheVirtualKeyboard) {
  o.keyboardModeButton.area = Rect{460, 560, 0, 20};
  touchKeyboardModeButton(o, Press{kMainWindow, 300, 0});
  EXPECT_EQ(o.virtualKeyboardMode, 0);

  const Press onButton{kMainWindow, 500, 10};
  touchKeyboardModeButton(o, onButton);
  EXPECT_EQ(o.virtualKeyboardMode, 1);
  EXPECT_TRUE(h.ws.visible[1]);
  EXPECT_EQ(h.ws.title[1], "CLAVIER VIRTUEL");
  EXPECT_EQ(o.panelActive, 0);
  EXPECT_EQ(o.activeScreen, 5);
  // The keyboards are drawn in their own window at the next redraw: the
  // panel's window stays the one drawn in.
  EXPECT_EQ(d.currentWindow, kMainWindow);
  EXPECT_EQ(o.keyboardModeButton.labelText(), "Clavier Virtuel");

  touchKeyboardModeButton(o, onButton);
  EXPECT_EQ(o.virtualKeyboardMode, 0);
  EXPECT_FALSE(h.ws.visible[1]);
  EXPECT_EQ(o.panelActive, 1);
  EXPECT_EQ(o.activeScreen, 1);
  EXPECT_EQ(d.currentWindow, 0);
  EXPECT_EQ(o.keyboardModeButton.labelText(), W("Clavier Réel"));
}

struct KeyCommandTest : MenuTest {
  // One key as the window records it: its key-down code, then its character.
  void key(int vk, int ch = 0) {
    h.ws.scripted.ready.push_back(Event{EventType::KeyDown, 0, 0, 0, vk});
    if (ch) h.ws.scripted.ready.push_back(Event{EventType::Char, 0, 0, 0, ch});
  }
};

TEST_F(KeyCommandTest, VirtualKeyboardAndRanksWindows) {
  o.keyboardCount = 3;
  key('V', 'v');
  EXPECT_EQ(keyboardCommandStep(o), 1);
  EXPECT_EQ(o.virtualKeyboardMode, 1);
  EXPECT_TRUE(h.ws.visible[1]);
  EXPECT_EQ(h.ws.title[1], "CLAVIERS VIRTUELS");
  EXPECT_EQ(o.activeScreen, 5);
  EXPECT_EQ(keyboardCommandStep(o), 1);  // the character 'v' does nothing
  EXPECT_EQ(o.virtualKeyboardMode, 1);
  key('V');
  keyboardCommandStep(o);
  EXPECT_EQ(o.virtualKeyboardMode, 0);
  EXPECT_FALSE(h.ws.visible[1]);
  EXPECT_EQ(d.redrawRequest, 3);

  // F then V: 0 -> 2 -> 255, and the window stays hidden; F brings back 0.
  key('F');
  keyboardCommandStep(o);
  EXPECT_EQ(o.virtualKeyboardMode, 2);
  key('V');
  keyboardCommandStep(o);
  EXPECT_EQ(o.virtualKeyboardMode, 255);
  EXPECT_FALSE(h.ws.visible[1]);
  key('F');
  keyboardCommandStep(o);
  EXPECT_EQ(o.virtualKeyboardMode, 0);

  key('D');
  keyboardCommandStep(o);
  EXPECT_EQ(o.ranksWindowShown, 1);
  EXPECT_TRUE(h.ws.visible[5]);
  EXPECT_EQ(o.activeScreen, 2);
  key('D');
  keyboardCommandStep(o);
  EXPECT_EQ(o.ranksWindowShown, 0);
  EXPECT_FALSE(h.ws.visible[5]);
  EXPECT_EQ(o.activeScreen, 1);

  // S: the standard screen; the windows already open stay as they are.
  key('V');
  keyboardCommandStep(o);
  key('D');
  keyboardCommandStep(o);
  key('S');
  keyboardCommandStep(o);
  EXPECT_EQ(o.virtualKeyboardMode, 0);
  EXPECT_EQ(o.ranksWindowShown, 0);
  EXPECT_EQ(o.activeScreen, 1);
  EXPECT_EQ(o.keyboardModeButton.labelText(), W("Clavier Réel"));
  EXPECT_TRUE(h.ws.visible[1]);
}

TEST_F(KeyCommandTest, EscSavesShowsTheFarewellAndEnds) {
  bool savedWhenWaiting = false;
  onWait = [&] { savedWhenWaiting = fs::exists(root + "/orgue.ORG"); };
  key(27, 27);
  EXPECT_EQ(keyboardCommandStep(o), 0);
  EXPECT_TRUE(savedWhenWaiting);
}

}  // namespace
