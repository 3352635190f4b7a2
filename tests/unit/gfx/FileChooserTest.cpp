// The file chooser on a scratch folder tree: what it lists, how a finger
// walks it, what it hands back, and where it leaves the current folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>

#include "gfx/Display.h"
#include "gfx/FileChooser.h"
#include "platform/Windows.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using platform::Event;
using platform::EventType;

namespace {

constexpr char kOrganFilter[] = "Combinaisons:(*.wri;*.WRI)\0*.wri;*.WRI\0";

std::string cwd() {
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) ? buf : "";
}

std::vector<std::string> names(const FileChooser& c) {
  std::vector<std::string> out;
  for (const auto& e : c.entries) out.push_back(e.folder ? e.name + "/" : e.name);
  return out;
}

// A press in the middle of an area of the main window.
Press pressAt(const Rect& r) { return Press{kMainWindow, (r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// A scratch tree: organ files in two cases, other files, hidden entries.
struct ChooserTest : ::testing::Test {
  HeadlessDisplay h;
  std::string root;
  std::string startDir = cwd();

  void SetUp() override {
    root = makeScratchDir("chooser");
    fs::create_directories(root + "/orgues");
    fs::create_directories(root + "/Bach");
    fs::create_directories(root + "/.cache");
    for (const char* f : {"a.wri", "B.Wri", "notes.txt", ".hidden.wri", "zzz.wri.bak", "orgues/nef.wri",
                          "orgues/NEF2.WRI", "orgues/nef.ORG"})
      writeText(root + "/" + f, "x");
    ASSERT_EQ(chdir(root.c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(startDir.c_str()), 0); }
};

TEST(ChooserFilters, FilterListsAndPatterns) {
  auto one = parseFilterList(kOrganFilter);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].description, "Combinaisons:(*.wri;*.WRI)");
  EXPECT_EQ(one[0].patterns, "*.wri;*.WRI");
  auto two = parseFilterList("Fichier MIDI\0*.mid\0Texte\0*.txt\0");
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[1].patterns, "*.txt");
  auto bare = parseFilterList("Tout\0");  // a description with no patterns
  ASSERT_EQ(bare.size(), 1u);
  EXPECT_EQ(bare[0].patterns, "*");
  EXPECT_TRUE(parseFilterList(nullptr).empty());

  struct Case {
    const char* name;
    const char* patterns;
    bool match;
  } cases[] = {
      {"nef.wri", "*.wri", true},        {"NEF.WRI", "*.wri", true},
      {"nef.wri.bak", "*.wri", false},   {"nefwri", "*.wri", false},
      {"chant.mid", "*.wri;*.mid", true}, {"chant.MID", " *.mid ", true},
      {"README", "*.*", true},           {"a.b", "?.?", true},
      {"ab.b", "?.?", false},            {"x", "", false},
      {"élan.org", "*.ORG", true},
  };
  for (const auto& c : cases) EXPECT_EQ(matchesPatterns(c.name, c.patterns), c.match) << c.name << " " << c.patterns;
}

TEST_F(ChooserTest, ListsFoldersFirstThenMatchingFilesWithoutHiddenOnes) {
  FileChooser c;
  c.open(false, kOrganFilter, root);
  EXPECT_EQ(names(c), (std::vector<std::string>{"Bach/", "orgues/", "a.wri", "B.Wri"}));
  // Numbers in names sort by value, whatever the case of the letters.
  fs::create_directories(root + "/tri");
  for (const char* f : {"o10.wri", "O2.wri", "o1.wri"}) writeText(root + "/tri/" + f, "x");
  c.enterFolder(root + "/tri");
  EXPECT_EQ(names(c), (std::vector<std::string>{"o1.wri", "O2.wri", "o10.wri"}));
}

TEST_F(ChooserTest, WalksIntoFoldersAndBackUp) {
  FileChooser c;
  c.open(false, kOrganFilter, root);
  EXPECT_EQ(c.press(pressAt(c.entryButtons[1].area)), ChooserAction::None);  // orgues
  EXPECT_EQ(c.folder, root + "/orgues");
  EXPECT_EQ(names(c), (std::vector<std::string>{"nef.wri", "NEF2.WRI"}));
  // A touch on a file chooses it; OK hands it back; a second touch on the
  // same file does the same.
  const Press nef2 = pressAt(c.entryButtons[1].area);
  EXPECT_EQ(c.press(nef2), ChooserAction::None);
  EXPECT_EQ(c.name, "NEF2.WRI");
  EXPECT_EQ(c.press(nef2), ChooserAction::Chosen);
  EXPECT_EQ(c.chosenPath(), root + "/orgues/NEF2.WRI");
  c.press(pressAt(c.upButton.area));
  EXPECT_EQ(c.folder, root);
  // The root has no parent: the arrow does nothing there.
  c.enterFolder("/");
  c.press(pressAt(c.upButton.area));
  EXPECT_EQ(c.folder, "/");
}

TEST_F(ChooserTest, OkNeedsAFileToOpenButAnEmptyNameEndsASave) {
  FileChooser open;
  open.open(false, kOrganFilter, root);
  EXPECT_EQ(open.press(pressAt(open.okButton.area)), ChooserAction::None);
  EXPECT_FALSE(open.note.empty());
  EXPECT_EQ(open.press(pressAt(open.cancelButton.area)), ChooserAction::Cancelled);

  FileChooser save;
  save.open(true, kOrganFilter, root);
  EXPECT_EQ(save.press(pressAt(save.okButton.area)), ChooserAction::EmptyName);
}

TEST_F(ChooserTest, PagesThroughLongListsAndSwitchesFilters) {
  fs::create_directories(root + "/long");
  for (int i = 0; i < 40; ++i) writeText(root + "/long/f" + std::to_string(100 + i) + ".txt", "x");
  writeText(root + "/long/orgue.wri", "x");
  FileChooser c;
  c.open(false, "Texte\0*.txt\0Orgue\0*.wri\0", root + "/long");
  ASSERT_EQ(c.entries.size(), 40u);
  const int page = c.perPage();
  const Press next = pressAt(c.nextButton.area);
  c.press(next);
  EXPECT_EQ(c.firstShown, page);
  c.press(next);
  c.press(next);  // past the last page: stays on it
  EXPECT_EQ(c.firstShown, 2 * page);
  c.press(pressAt(c.previousButton.area));
  EXPECT_EQ(c.firstShown, page);
  // The slot under the finger is the entry of the page shown.
  c.press(pressAt(c.entryButtons[0].area));
  EXPECT_EQ(c.name, "f" + std::to_string(100 + page) + ".txt");

  c.press(pressAt(c.filterButton.area));
  EXPECT_EQ(c.filterIndex, 1);
  EXPECT_EQ(names(c), (std::vector<std::string>{"orgue.wri"}));
  EXPECT_EQ(c.firstShown, 0);
}

TEST_F(ChooserTest, NameTypedOnScreenAndOnTheComputerKeyboard) {
  FileChooser c;
  c.open(true, kOrganFilter, root);
  auto touchKey = [&](const char* label) {
    c.draw(*h.display);  // key labels follow the capitals state
    for (auto& k : c.keys) {
      if (k.labelText() == label) {
        c.press(pressAt(k.area));
        return;
      }
    }
    FAIL() << "no key " << label;
  };
  for (const char* k : {"e", "s", "s", "a", "i", "MAJ", "X", "Effacer", "Espace"}) touchKey(k);
  EXPECT_EQ(c.name, "essai ");
  touchKey("Effacer");
  // Typed keys: a letter gives its key-down code then its character; only
  // the character types. Separators never enter a name.
  auto key = [&](EventType t, int v) { c.key(Event{t, 0, 0, 0, v}); };
  key(EventType::KeyDown, 'B');
  key(EventType::Char, 'b');
  key(EventType::Char, '/');
  key(EventType::Char, 0xE9);  // é, Windows-1252
  EXPECT_EQ(c.name, "essaib\xC3\xA9");
  key(EventType::KeyDown, 8);  // backspace takes the whole é
  EXPECT_EQ(c.name, "essaib");
  EXPECT_EQ(c.key(Event{EventType::KeyDown, 0, 0, 0, 13}), ChooserAction::Chosen);
  EXPECT_EQ(c.chosenPath(), root + "/essaib");
  // A file touched while saving gives its name to overwrite it.
  c.press(pressAt(c.entryButtons[2].area));
  EXPECT_EQ(c.name, "a.wri");
}

TEST_F(ChooserTest, FullPathsBeyondTheBufferAreRefused) {
  FileChooser c;
  c.open(true, kOrganFilter, root);
  c.folder = "/" + std::string(250, 'd');
  c.name = "abcdefgh";  // 1 + 250 + 1 + 8 = 260: one too many
  EXPECT_EQ(c.confirm(), ChooserAction::None);
  EXPECT_FALSE(c.note.empty());
  c.name = "abcdefg";
  EXPECT_EQ(c.confirm(), ChooserAction::Chosen);
  c.key(Event{EventType::Char, 0, 0, 0, 'z'});  // no room left: not typed
  EXPECT_EQ(c.name, "abcdefg");
}

TEST_F(ChooserTest, ScriptedAnswers) {
  struct Case {
    const char* what;
    bool saving;
    bool cancel;
    std::string answer;
    int result;
    std::string dest;  // "" = untouched
    std::string folderAfter;
  };
  const std::string longName(300, 'n');
  Case cases[] = {
      {"absolute path", false, false, root + "/orgues/nef.wri", 2, root + "/orgues/nef.wri", root + "/orgues"},
      {"relative to the current folder", false, false, "orgues/../orgues/NEF2.WRI", 2,
       root + "/orgues/NEF2.WRI", root + "/orgues"},
      {"cancel", false, true, "", -1, "", root},
      {"folder that does not exist", false, false, "nowhere/x.wri", -1, "", root},
      {"a folder is not a file", false, false, "orgues", -1, "", root},
      {"path beyond 259 characters", false, false, longName, -1, "", root},
      {"save under a new name", true, false, "essai", 2, root + "/essai", root},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(chdir(root.c_str()), 0);
    char dest[kChooserPathSize];
    std::strcpy(dest, "untouched");
    if (c.cancel) queueChooserCancel(*h.display);
    else queueChooserAnswer(*h.display, c.answer);
    int r = c.saving ? chooseSaveFile(*h.display, dest, kOrganFilter) : chooseOpenFile(*h.display, dest, kOrganFilter);
    EXPECT_EQ(r, c.result) << c.what;
    EXPECT_EQ(std::string(dest), c.dest.empty() ? "untouched" : c.dest) << c.what;
    EXPECT_EQ(cwd(), c.folderAfter) << c.what;
    EXPECT_EQ(h.display->panelRedraw, 3) << c.what;
  }
  // Saving with an empty name gives 27 and an empty destination.
  char dest[kChooserPathSize] = "x";
  queueChooserAnswer(*h.display, "");
  EXPECT_EQ(chooseSaveFile(*h.display, dest, kOrganFilter), 27);
  EXPECT_STREQ(dest, "");
}

// The chooser drawn and driven by events, as a finger would.
struct DrivenChooserTest : ChooserTest {
  std::deque<std::function<void()>> steps;

  void SetUp() override {
    ChooserTest::SetUp();
    h.ws.scripted.feed = [this] {
      if (steps.empty()) return false;
      auto step = steps.front();
      steps.pop_front();
      step();
      return true;
    };
  }
  // A touch at the middle of an area: the press now, the release after it.
  void touch(const Rect& r) {
    Display& d = *h.display;
    int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    int px = (x * d.pixelWidth + d.logicalWidth * d.screens - 1) / (d.logicalWidth * d.screens);
    int py = (y * d.pixelHeight + d.logicalHeight - 1) / d.logicalHeight;
    h.ws.scripted.ready.push_back(Event{EventType::LeftDown, 0, px, py, 0});
    h.ws.scripted.afterPass.push_back(Event{EventType::LeftUp, 0, px, py, 0});
  }
};

TEST_F(DrivenChooserTest, TouchesWalkToAFileAndOkChoosesIt) {
  FileChooser layout;  // the same layout as the chooser on screen
  layout.open(false, kOrganFilter, root);
  steps.push_back([&] { touch(layout.entryButtons[1].area); });  // orgues
  steps.push_back([&] { touch(layout.entryButtons[0].area); });  // nef.wri
  steps.push_back([&] { touch(layout.okButton.area); });
  char dest[kChooserPathSize] = {};
  ASSERT_EQ(chooseOpenFile(*h.display, dest, kOrganFilter), 2);
  EXPECT_STREQ(dest, (root + "/orgues/nef.wri").c_str());
  EXPECT_EQ(cwd(), root + "/orgues");
  EXPECT_EQ(h.display->leftPress, 0);
  EXPECT_EQ(h.display->panelRedraw, 3);
}

TEST_F(DrivenChooserTest, EscCancelsAndNeverReachesTheConsole) {
  steps.push_back([&] {
    h.ws.scripted.ready.push_back(Event{EventType::KeyDown, 0, 0, 0, 27});
    h.ws.scripted.ready.push_back(Event{EventType::Char, 0, 0, 0, 27});
  });
  char dest[kChooserPathSize] = "untouched";
  EXPECT_EQ(chooseOpenFile(*h.display, dest, kOrganFilter), -1);
  EXPECT_STREQ(dest, "untouched");
  EXPECT_EQ(h.display->keyAvailable(), 0);
  EXPECT_EQ(cwd(), root);
}

TEST_F(DrivenChooserTest, AnAnswerGivenWhileTheChooserWaitsIsTakenAtOnce) {
  steps.push_back([&] { queueChooserAnswer(*h.display, "a.wri"); });
  char dest[kChooserPathSize] = {};
  EXPECT_EQ(chooseOpenFile(*h.display, dest, kOrganFilter), 2);
  EXPECT_STREQ(dest, (root + "/a.wri").c_str());
}

TEST_F(DrivenChooserTest, DrawnOverTheFirstScreenOnly) {
  Display& d = *h.display;
  d.selectFill(kRed);
  d.fillRect(0, 0, 1280, 480);
  steps.push_back([&] { queueChooserCancel(*h.display); });
  char dest[kChooserPathSize] = {};
  chooseOpenFile(*h.display, dest, kOrganFilter);
  auto rgb = [](int c) {
    const platform::Rgb& k = kColourTable[c];
    return uint32_t{k.r} << 16 | uint32_t{k.g} << 8 | k.b;
  };
  EXPECT_NE(h.main().pixel(d.toPixelX(320), d.toPixelY(240)), rgb(kRed));
  EXPECT_EQ(h.main().pixel(d.toPixelX(960), d.toPixelY(240)), rgb(kRed));
}

}  // namespace
