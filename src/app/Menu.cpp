// The on-screen menu in the top-left corner of the stop panel, the keyboard
// mode button beside it, and the farewell screen. The console has no menu
// bar: folded, the menu is a single "Menu" button so that the stops under it
// stay playable; unfolded, it offers its nine commands until a command or a
// press elsewhere folds it again.
#include "app/Menu.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "app/Console.h"
#include "app/HelpViewer.h"
#include "app/RemoteConsole.h"
#include "gfx/Display.h"
#include "gfx/FileChooser.h"
#include "gfx/MessageBox.h"
#include "midi/MidiIo.h"
#include "midifile/MidiPlayer.h"
#include "midifile/MidiRecorder.h"
#include "organ/Actions.h"
#include "organ/CombinationFile.h"
#include "organ/Combinations.h"
#include "organ/Organ.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "vkeys/VirtualKeyboards.h"

namespace {

enum MenuItem : int {
  kMenu = 0,
  kOpenOrgan = 1,
  kOpenCombinations = 2,
  kSaveCombinations = 3,
  kSaveCombinationsAs = 4,
  kReadMidiFile = 5,
  kRecordMidiFile = 6,
  kInputMonitor = 7,
  kDocumentation = 8,
  kExit = 9,
  kRemote = 10,
};

// Handler results, as the main loop reads them.
constexpr int kHandled = 1;
constexpr int kNotHandled = -1;
constexpr int kEndProgram = 0;
constexpr int kRestart = 2;

// Chooser filters: description, patterns, and the zero that ends the list.
constexpr char kOrganFilter[] = "Combinaisons:(*.wri;*.WRI)\0*.wri;*.WRI\0";
constexpr char kCombinationFilter[] = "Combinaisons:(*.org;*.ORG)\0*.org;*.ORG\0";
constexpr char kOrgExtension[] = ".ORG";

constexpr int kFarewellFont = 3;
constexpr int kFarewellPauseMs = 200;
constexpr int kPlayerStartMs = 10;

// The file name alone: what follows the last folder separator, whichever
// system wrote the path.
std::string fileNameOf(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/') name = p + 1;
  return name;
}

void fold(Organ& o) {
  o.menuOpen = 0;
  gDisplay->redrawRequest = kRedrawFull;
}

// Each command gives the handler's result, or nothing when the menu is to
// fold as after any other press.
using Outcome = std::optional<int>;

// "Open ODF Orgue": the whole organ is replaced by the chosen one.
Outcome openOrganFile(Organ& o) {
  char path[kChooserPathSize] = {};
  int r = chooseOpenFile(*gDisplay, path, kOrganFilter);
  if (path[0] == '\0') {
    gDisplay->panelRedraw = kRedrawFull;
    return kNotHandled;
  }
  if (r != kChooserChosen) return std::nullopt;
  // The next cycle's path lives in 256 bytes: a longer path would name
  // another file, so it is refused rather than cut.
  if (std::strlen(path) >= sizeof o.organFilePath) {
    showMessageBox(W("Chemin du fichier trop long (255 caractères au plus)"), "Open ODF Orgue");
    return kNotHandled;
  }
  platform::copyBounded(o.organFilePath, path);
  return kRestart;
}

// "Open Combinaisons": another combination file for the same organ.
Outcome openCombinationFile(Organ& o) {
  // What was changed since the last save is kept first, as on leaving; now,
  // while the file's bare name still means the folder it was read from (the
  // chooser moves the current folder).
  saveCombinationFile(o);
  char path[kChooserPathSize] = {};
  int r = chooseOpenFile(*gDisplay, path, kCombinationFilter);
  if (path[0] == '\0') return kHandled;  // cancelled: the menu stays open
  if (r != kChooserChosen) return std::nullopt;
  platform::copyBounded(o.combinationFilePath, path);
  loadCombinationFile(o);
  // Combination 0 of the new file is the current one, and its number is
  // what the panel shows: ENREG stores there.
  actionSelect(o, 0);
  {
    DrawingIn main(*gDisplay, kMainWindow);
    showCombinationNumber(o, *gDisplay, "%3d");
  }
  // From now on the file is known by its bare name, in the folder the
  // chooser moved to.
  std::string name = fileNameOf(path);
  platform::copyBounded(o.combinationFilePath, name);
  platform::copyBounded(o.combinationFolder, platform::currentFolder());
  o.combinationFileButton.setLabel(name);
  o.combinationNameButton.setLabel(std::string_view(o.combinationNameText,
                                                    strnlen(o.combinationNameText, kCombinationNameSize)));
  setConsoleTitle(o);
  gDisplay->redrawRequest = kRedrawFull;
  o.menuOpen = 0;
  return kHandled;
}

// "Save Combinaison As": the current stops go into the current combination,
// then the whole memory into the named file.
Outcome saveCombinationFileAs(Organ& o) {
  char path[kChooserPathSize] = {};
  if (chooseSaveFile(*gDisplay, path, kCombinationFilter) != kChooserChosen) return std::nullopt;
  storeCombination(o, o.currentCombination);
  std::string name = fileNameOf(path);
  if (name.find('.') == std::string::npos) name += kOrgExtension;
  platform::copyBounded(o.combinationFilePath, name);
  platform::copyBounded(o.combinationFolder, platform::currentFolder());
  saveCombinationFile(o);
  o.menuOpen = 0;
  o.combinationFileButton.setLabel(name);
  gDisplay->redrawRequest = kRedrawFull;
  return kHandled;
}

// "Read MIDI FILE": the player plays the files the organist picks, then the
// panel comes back whole.
int readMidiFile(Organ& o) {
  Display& d = *gDisplay;
  MidiPlayer& player = midiPlayer();
  d.delay(kPlayerStartMs);
  player.playMidiFiles(o, d);
  d.clearMain();
  d.panelRedraw = kRedrawScreen;
  o.menuOpen = 0;
  return kHandled;
}

// "Record MIDI FILE": the recorder screen holds the main window until its
// "RETOUR", then the panel comes back whole.
int recordMidiFile(Organ& o) {
  Display& d = *gDisplay;
  midiRecorder().run(o, d);
  d.clearMain();
  d.panelRedraw = 1;
  o.activeScreen = kScreenPanel;
  o.menuOpen = 0;
  return kHandled;
}

void openInputMonitor(Organ& o) {
  Display& d = *gDisplay;
  // As wide as the longest line needs at these screen settings.
  const int width = gMidiIo ? gMidiIo->fitMonitorWindow(d) : 200;
  d.openWindow(kMonitorWindow, "INPUT MONITOR", 100, 200, width, 50, kBlue);
  d.showWindow(kMonitorWindow, platform::ShowMode::Normal);
  if (gMidiIo) gMidiIo->drawMonitorWindow(d);
  d.redrawRequest = kRedrawMonitor;
  o.inputMonitorActive = 1;
}

// The help document of the working folder, shown by the console itself in
// pages turned by touch: a console PC has no word processor to count on.
void openDocumentation() { showHelp(); }

}  // namespace

bool menuCovers(const Organ& o, const Press& p) {
  const int count = std::min<int>(o.menuButtonCount, kMenuButtons);
  if (o.menuOpen != 1) return false;
  for (int i = 0; i < count; ++i)
    if (hitTest(p, o.menuButtons[i].area)) return true;
  return false;
}

int menuHandler(Organ& o, const Press& p) {
  Display& d = *gDisplay;
  const int count = std::min<int>(o.menuButtonCount, kMenuButtons);
  if (count == 0) return kNotHandled;
  if (o.menuOpen == 0 && hitTest(p, o.menuButtons[kMenu].area)) {
    o.menuOpen = 1;
    DrawingIn main(d, kMainWindow);
    for (int i = 0; i < count; ++i) drawButton(d, o.menuButtons[i]);
    return kHandled;
  }
  // Only the first command hit is tried, and only while the menu is open.
  int item = -1;
  for (int i = 1; i < count; ++i) {
    if (hitTest(p, o.menuButtons[i].area)) {
      item = i;
      break;
    }
  }
  if (item > 0 && o.menuOpen == 1) {
    Outcome result;
    switch (item) {
      case kOpenOrgan:
        result = openOrganFile(o);
        break;
      case kOpenCombinations:
        result = openCombinationFile(o);
        break;
      case kSaveCombinations:
        saveCombinationFile(o);
        break;
      case kSaveCombinationsAs:
        result = saveCombinationFileAs(o);
        break;
      case kReadMidiFile:
        result = readMidiFile(o);
        break;
      case kRecordMidiFile:
        result = recordMidiFile(o);
        break;
      case kInputMonitor:
        openInputMonitor(o);
        break;
      case kDocumentation:
        openDocumentation();
        break;
      case kExit:
        closeOrgan(o);
        showFarewellScreen(o);
        result = kEndProgram;
        break;
      case kRemote:
        showRemoteLine(o);
        break;
      default:
        break;
    }
    if (result) return *result;
  }
  if (o.menuOpen == 1) fold(o);
  return kNotHandled;
}

void touchKeyboardModeButton(Organ& o, const Press& p) {
  if (!hitTest(p, o.keyboardModeButton.area)) return;
  Display& d = *gDisplay;
  const uint8_t m = o.virtualKeyboardMode;
  o.virtualKeyboardMode = static_cast<uint8_t>(1 - m);
  // The button is on the panel, whichever window comes up.
  DrawingIn main(d, kMainWindow);
  if (m == 0) {
    openVirtualKeyboardWindow(o, d, "CLAVIER VIRTUEL", 520, 250);
    o.panelActive = 0;
    d.showWindow(kVirtualKeyboardWindow, platform::ShowMode::Normal);
    o.keyboardModeButton.setLabel("Clavier Virtuel");
    drawButton(d, o.keyboardModeButton);
    o.activeScreen = kScreenVirtualKeyboards;
    d.redrawRequest = kRedrawScreen;
  } else {
    o.panelActive = 1;
    o.keyboardModeButton.setLabel(W("Clavier Réel"));
    drawButton(d, o.keyboardModeButton);
    d.showWindow(kVirtualKeyboardWindow, platform::ShowMode::Hidden);
    d.showWindow(kMainWindow, platform::ShowMode::Maximised);
    d.redrawRequest = kRedrawScreen;
    o.activeScreen = kScreenPanel;
  }
}

void showFarewellScreen(Organ& o) {
  Display& d = *gDisplay;
  // Nothing may stand over the farewell: every secondary window goes.
  for (WindowId n : {kVirtualKeyboardWindow, kKeypadWindow, kNameKeyboardWindow, kMonitorWindow, kRanksWindow,
                     kPlayerWindow, kDeviceListWindow})
    d.showWindow(n, platform::ShowMode::Hidden);
  o.inputMonitorActive = 0;
  DrawingIn main(d, kMainWindow);
  d.clearMain();
  d.setTextColour(kYellow);
  d.selectFont(kFarewellFont);
  d.setTextAlign(0);
  d.drawText(10, 200, W("Vos combinaisons sont enregistrées"));
  d.drawText(10, 250, W("Touchez l'écran ou la souris pour arrêter"));
  d.delay(kFarewellPauseMs);
  d.waitForLeftDown();
}
