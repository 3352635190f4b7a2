// The loading of one organ, in an order that matters: the arrays and the
// combination memory can only be made once the organ file has given the
// counts, and the combination file can only be read once that memory exists.
#include "app/OrganLoading.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>

#include "app/Console.h"
#include "app/RemoteConsole.h"
#include "codegen/ControllerSource.h"
#include "config/ConfigReader.h"
#include "config/OrganFile.h"
#include "gfx/BitmapImage.h"
#include "gfx/Display.h"
#include "organ/CombinationFile.h"
#include "organ/Combinations.h"
#include "organ/Organ.h"
#include "platform/Text.h"
#include "organ/Routing.h"
#include "organ/StopPanel.h"
#include "vkeys/VirtualKeyboards.h"

namespace {

constexpr const char* kLoadLog = "registre.dat";
constexpr int kLabelFont = 10;
constexpr int kAlignLeft = 0;
constexpr int kAlignCentre = 1;

// Key grids of the combination keypad and the name keyboard.
constexpr const char* kKeyOn = "parchemin.bmp";
constexpr const char* kKeyOff = "parchemin_off.bmp";
constexpr int kKeyFont = 2;
constexpr const char* kKeypadDigits[] = {"7", "8", "9", "4", "5", "6", "1", "2", "3", "0"};
// Four rows of eleven, to match the eleven columns of layoutNameKeyboard; an entry added or
// removed shifts every key after it. The last entry has no caption because its pictures show an
// arrow.
constexpr const char* kNameKeys[] = {
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "DEL",
    "ESC", "A", "Z", "E", "R", "T", "Y", "U", "I", "O", "P",
    "Q", "S", "D", "F", "G", "H", "I", "J", "K", "L", "M",
    "MAJ", "W", "X", "C", "V", "B", "N", " ", "OK", "", ""};
constexpr int kNameKeyCount = sizeof kNameKeys / sizeof kNameKeys[0];

// The position is the command: menuHandler switches on the index of the button hit, so this order
// must follow MenuItem in Menu.cpp. The remote's label stays last, so that a count one lower drops
// that entry alone.
constexpr const char* kMenuLabels[kMenuButtons] = {
    "Menu", "Open ODF Orgue", "Open Combinaisons", "Save Combinaison", "Save Combinaison As",
    "Read MIDI FILE", "Record MIDI FILE", "INPUT MONITOR", "Documentation", "Exit",
    "Télécommande"};

// Index of the first character after the last separator, or 0 when the path has no folder. Both
// slashes count, since an organ path may be written either way.
size_t fileNameStart(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? 0 : slash + 1;
}

void labelButton(Button& b, const Rect& area, const char* label, int align) {
  b.area = area;
  b.setLabel(label);
  b.align = align;
  b.font = kLabelFont;
}

// A column of buttons from the first one's area down, each as high as the
// first (an 8-bit height), all with font 10, left-aligned, without label.
void layoutColumn(std::span<Button> buttons, const Rect& first) {
  // The cast keeps the low eight bits, so a first button 300 high would give the following ones a
  // height of 44. With a first area from 0 to 20, the next buttons span 20 to 40, then 40 to 60.
  const int height = static_cast<uint8_t>(first.bottom - first.top);
  Rect a = first;
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (i > 0) {
      a.top = a.bottom;
      a.bottom = a.top + height;
    }
    labelButton(buttons[i], a, "", kAlignLeft);
  }
}

// Both pictures get the same caption, so the key reads alike whichever one is drawn. The key is a
// Stop only for its pictures and area, hence -1 in place of a stop number.
void captionKey(Stop& key, const char* caption) {
  key.onImage.setCaption(caption);
  key.offImage.setCaption(caption);
  key.stopNumber = -1;
}

void layoutNumericKeypad(Organ& o, const Display& d) {
  StopBlock& k = o.numericKeypad;
  k.columns = 3;
  Rect origin{5, 5, 5, 0};
  layoutStopBlock(d, k, 12, buttonPicture(kKeyOn), buttonPicture(kKeyOff), origin, kKeyFont, 7, 4);
  // The index is not the digit: key 0 is "7" and key 9 is "0". The digit is therefore kept in
  // stopName as well as in the caption.
  for (int i = 0; i < 10; ++i) {
    platform::copyBounded(k.stops[i].stopName, kKeypadDigits[i]);
    captionKey(k.stops[i], kKeypadDigits[i]);
    k.stops[i].onImage.colour = kBlack;
  }
  captionKey(k.stops[10], "Sup");
  std::snprintf(k.stops[11].stopName, sizeof k.stops[11].stopName, "OK");
  captionKey(k.stops[11], "OK");
}

void layoutNameKeyboard(Organ& o, const Display& d) {
  StopBlock& k = o.textKeyboard;
  k.columns = 11;
  Rect origin{5, 5, 5, 0};
  layoutStopBlock(d, k, kNameKeyCount, buttonPicture(kKeyOn), buttonPicture(kKeyOff), origin, kKeyFont, 1, 1);
  for (int i = 0; i < kNameKeyCount; ++i) captionKey(k.stops[i], kNameKeys[i]);
  // The last key is the backspace arrow, with pictures of its own.
  Stop& back = k.stops[kNameKeyCount - 1];
  // This must follow layoutStopBlock and the caption loop: the arrow pictures are loaded for the
  // area the layout gave this key, in place of the common ones.
  loadBitmap(d, back.onImage, buttonPicture("parchemin_fleche_on.bmp"), back.buttonArea);
  loadBitmap(d, back.offImage, buttonPicture("parchemin_fleche_off.bmp"), back.buttonArea);
}

}  // namespace

std::string combinationPathFor(const std::string& organPath) {
  const size_t name = fileNameStart(organPath);
  const size_t dot = organPath.find_last_of('.');
  // A dot before the file name belongs to a folder. In "orgues.v2\nef" the dot is at 6 and the
  // name starts at 10, so the extension is appended: "orgues.v2\nef.ORG".
  if (dot == std::string::npos || dot < name) return organPath + ".ORG";
  return organPath.substr(0, dot) + ".ORG";
}

std::string combinationLabelFor(const std::string& organPath) {
  // The folder is cut off first, so the dot found next can only be the name's own. Only the last
  // extension goes: "nef.v2.wri" gives "nef.v2".
  std::string name = organPath.substr(fileNameStart(organPath));
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string loadLogLine(const std::string& organPath, const std::tm& when) {
  char tail[80];
  // std::tm counts months from 0 and years from 1900, hence the two additions. The fields are
  // padded with spaces, not zeros: hour 9, minute 7 reads "heure:   9h  7min". Only this tail has
  // a fixed size; the path is joined outside the buffer and is never cut.
  std::snprintf(tail, sizeof tail, " %2d/%2d/%4d/heure:%4dh %2dmin\n", when.tm_mday, when.tm_mon + 1,
                when.tm_year + 1900, when.tm_hour, when.tm_min);
  return organPath + tail;
}

void appendLoadLog(const char* organPath) {
  ConfigReader log;
  if (log.openFile(kLoadLog, "a") != 0) return;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::fseek(log.file, 0, SEEK_END);
  const std::string line = loadLogLine(organPath, local);
  std::fwrite(line.data(), 1, line.size(), log.file);
  std::fclose(log.file);
  // The file was closed by hand just above, so the reader must not keep the stale handle.
  log.file = nullptr;
}

void appendLoadLogNote(const std::string& line) {
  ConfigReader log;
  if (log.openFile(kLoadLog, "a") != 0) return;
  std::fseek(log.file, 0, SEEK_END);
  std::fwrite(line.data(), 1, line.size(), log.file);
  // The line feed is added here because the note comes without one, whereas loadLogLine already
  // ends its own line.
  std::fputc('\n', log.file);
  std::fclose(log.file);
  log.file = nullptr;
}

// Runs once gDisplay exists, at the start and again for each organ opened later. The paths and
// fixed buttons come first, then the organ file, then everything sized or labelled from what it
// gave, and the routing last.
void loadOrgan(Organ& o, const char* path) {
  Display& d = *gDisplay;
  labelButton(o.programButton, Rect{490, 530, 460, 480}, "CP: 0", kAlignLeft);
  labelButton(o.programUpButton, Rect{530, 550, 460, 480}, "+", kAlignLeft);
  labelButton(o.programDownButton, Rect{470, 490, 460, 480}, "-", kAlignLeft);

  platform::copyBounded(o.organFilePath, path);
  // Derived from the copy just stored in the organ, so both paths agree even if the copy was
  // shortened to fit.
  platform::copyBounded(o.combinationFilePath, combinationPathFor(o.organFilePath));
  labelButton(o.combinationFileButton, Rect{300, 400, 460, 480},
              combinationLabelFor(o.organFilePath).c_str(), kAlignLeft);

  // Logged before reading, so a file that ends the program is logged too.
  appendLoadLog(o.organFilePath);
  readOrganFile(o, d, o.organFilePath);
  if (o.outputFlags & kWriteControllerFiles) writeControllerSource(o);

  labelButton(o.transposeDownButton, Rect{400, 420, 460, 480}, "Tr-", kAlignCentre);
  char value[16];
  std::snprintf(value, sizeof value, "%2d", o.transposition.load());
  o.transposeValueButton.area = Rect{420, 440, 460, 480};
  o.transposeValueButton.setLabel(value);
  labelButton(o.transposeUpButton, Rect{440, 460, 460, 480}, "Tr+", kAlignCentre);

  layoutNumericKeypad(o, d);
  layoutNameKeyboard(o, d);

  // At least one element is allocated, so an organ without ranks still has a valid array. The
  // reset frees the array of the organ loaded before.
  o.m_som.reset(new RankMask[o.rankCount > 0 ? o.rankCount : 1]);
  std::snprintf(value, sizeof value, "%d", o.currentCombination);
  o.combinationNumberButton.setLabel(value);
  // All three key states start released in every slot, so no key held under an earlier organ
  // carries over into this one.
  for (int k = 0; k < kKeyboardSlots; ++k) {
    o.clav64[k] = kAllReleased;
    o.clav64acc[k] = kAllReleased;
    o.drawnKeys[k] = kAllReleased;
  }
  layoutVirtualKeyboards(o);
  createCombinationMemory(o);
  loadCombinationFile(o);
  o.currentCombination = 0;
  // Recalled only once the file has filled the memory; before that there would be nothing of this
  // organ's to put on the stops.
  recallCombination(o, 0);
  // strnlen stops at the array's size, so a name that fills it without a closing zero is still
  // read within bounds.
  o.combinationNameButton.setLabel(
      std::string_view(o.combinationNameText, strnlen(o.combinationNameText, kCombinationNameSize)));

  // The remote's line comes back from the menu only when the remote is on.
  o.menuButtonCount = remoteMenuShown() ? kMenuButtons : kMenuButtons - 1;
  // menuHandler and menuCovers use the same bound, so a button left out here is neither drawn nor
  // pressed.
  const int menuCount = std::min<int>(o.menuButtonCount, kMenuButtons);
  layoutColumn(std::span(o.menuButtons).first(menuCount), o.menuRect);
  // The labels must come after layoutColumn, which empties the label of each button it places.
  for (int i = 0; i < menuCount; ++i) o.menuButtons[i].setLabel(W(kMenuLabels[i]));
  // Two columns side by side, inputs from 0 to 100 and outputs from 100 to 200, in rows 20 high.
  layoutColumn(o.midiInputButtons, Rect{0, 100, 0, 20});
  layoutColumn(o.midiOutputButtons, Rect{100, 200, 0, 20});
  // Moves and mixtures resolved once for the routing pass.
  prepareRouting(o);
}
