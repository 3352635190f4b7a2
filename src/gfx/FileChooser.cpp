// The drawn file chooser: its folder listing, its layout on the first screen,
// and what a touch or a typed key does to it. The modal loop around it is in
// FileChooserRun.cpp.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "gfx/BitmapImage.h"
#include "gfx/Display.h"
#include "gfx/FileChooser.h"
#include "platform/Text.h"
#include "platform/Windows.h"

namespace fs = std::filesystem;
using platform::EventType;

namespace {

// Keeps the current folder, its sorted entries, the name chosen or typed and a one-line remark,
// and turns presses and keys into a ChooserAction for the caller. open must run first: it parses
// the filters, places the buttons and lists the start folder through enterFolder and listFolder.
// press and key then change that state without drawing, so a change shows at the next draw. draw
// and press share the button areas and the page arithmetic, which is what makes a touched slot
// mean the entry shown there. Names stay UTF-8 in the state and are converted only for display.
constexpr int kFirstPrintable = 32;

// Layout in logical units on the first screen (640 x 480). Rows of 38 units
// are about a finger wide on a console touch screen.
constexpr int kScreenRight = 640;
constexpr int kScreenBottom = 480;
// Row r starts at 90 + 42 * r. Four rows end at 90 + 3 * 42 + 38 = 254, just above the name field
// at 262, and eight end at 422, above OK and ANNULER at 440.
constexpr int kListTop = 90;
constexpr int kRowPitch = 42;
constexpr int kRowHeight = 38;
constexpr int kColumnPitch = 318;
constexpr int kColumnWidth = 312;
constexpr int kKeysTop = 300;
constexpr int kKeyPitchX = 57;
constexpr int kKeyPitchY = 34;
constexpr int kKeyWidth = 55;
constexpr int kKeyHeight = 32;
// Left, right, top, bottom: the order of every Rect written out here.
constexpr Rect kNameField{80, 635, 262, 296};
constexpr int kLabelFont = 11;
constexpr int kSmallFont = 10;
// Assumed character widths in pixels, from which charsAcross estimates where a text must be cut.
constexpr int kSmallFontWidthPx = 7;
constexpr int kLabelFontWidthPx = 10;

// The on-screen keyboard, laid out like the console's name keyboard (AZERTY).
const char* const kKeyLabels[kChooserKeys] = {
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "Effacer",
    "a", "z", "e", "r", "t", "y", "u", "i", "o", "p", "-",
    "q", "s", "d", "f", "g", "h", "j", "k", "l", "m", "_",
    "MAJ", "w", "x", "c", "v", "b", "n", ".", "(", ")", "Espace",
};
// Places of the special keys among the labels.
constexpr int kEraseKeyIndex = 10;
// Counted along rows of 11 labels: 3 * 11 = 33 for MAJ, 33 + 10 = 43 for Espace. A label inserted
// before them shifts these numbers, on which draw and press rely.
constexpr int kShiftKeyIndex = 33;
constexpr int kSpaceKeyIndex = 43;

unsigned char foldCase(unsigned char c);

// Names in the order a person expects: without regard to case, and numbers
// by their value (orgue_2 before orgue_10).
bool lessNatural(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
      size_t ei = i, ej = j;
      while (ei < a.size() && a[ei] == '0') ++ei;
      while (ej < b.size() && b[ej] == '0') ++ej;
      // Leading zeros are skipped, so equal values compare equal however they are padded. Digit
      // runs are then compared as text, the longer being the larger number: "2" comes before "10"
      // on length alone, and no run is too long to hold in an integer.
      size_t si = ei, sj = ej;
      while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
      while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
      std::string_view da(a.data() + si, ei - si), db(b.data() + sj, ej - sj);
      if (da.size() != db.size()) return da.size() < db.size();
      if (da != db) return da < db;
      i = ei;
      j = ej;
      continue;
    }
    unsigned char x = foldCase(static_cast<unsigned char>(a[i])), y = foldCase(static_cast<unsigned char>(b[j]));
    if (x != y) return x < y;
    ++i;
    ++j;
  }
  // One of the two names is used up here, so the one with nothing left comes first: "orgue" before
  // "orgue_2".
  if ((a.size() - i) != (b.size() - j)) return a.size() - i < b.size() - j;
  return a < b;  // names differing only in case keep a fixed order
}

// Only ASCII letters are folded. Bytes from 128 up are parts of UTF-8 sequences and stay as they
// are, so accented letters still differ by case.
unsigned char foldCase(unsigned char c) {
  return c < 128 ? static_cast<unsigned char>(std::tolower(c)) : c;
}

// Compares bytes, so '?' stands for one byte and not for one accented letter. Example: "a.b.mid"
// against "*.mid" first tries the dot after "a", fails on 'b' against 'm', goes back to the star
// and succeeds from the second dot.
bool globMatch(std::string_view name, std::string_view pat) {
  // Iterative '*' matching with one backtrack point: linear in practice.
  size_t n = 0, p = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pat.size() && (pat[p] == '?' || foldCase(pat[p]) == foldCase(name[n]))) {
      ++n;
      ++p;
    } else if (p < pat.size() && pat[p] == '*') {
      // The star begins by matching nothing; mark remembers the place in the name from which it
      // may grow.
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      // Mismatch after a star: let the star take one more byte and try the rest of the pattern
      // again from there.
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == '*') ++p;
  return p == pat.size();
}

// The tail of a text that fits in the given number of characters.
std::string tailThatFits(const std::string& text, int chars) {
  // Below four characters there is no room for the dots and a letter, so the text is returned
  // whole. Example: "/home/organ/files" in 10 characters becomes "...n/files".
  if (chars < 4 || static_cast<int>(text.size()) <= chars) return text;
  return "..." + text.substr(text.size() - static_cast<size_t>(chars - 3));
}
std::string headThatFits(const std::string& text, int chars) {
  if (chars < 4 || static_cast<int>(text.size()) <= chars) return text;
  return text.substr(0, static_cast<size_t>(chars - 3)) + "...";
}

// How many characters of a font fit across a width in logical units.
int charsAcross(const Display& d, int logicalWidth, int fontWidthPx) {
  // With 2560 pixels over two screens a logical unit is 2 pixels, so 262 units hold 524 / 10 = 52
  // characters of the label font.
  return d.toPixelX(logicalWidth) / fontWidthPx;
}

// The baseline that puts a line of text of that font in the middle of a row:
// font sizes are in pixels, so the offset follows the screen's height.
int middleBaseline(const Display& d, int top, int bottom, int font) {
  // Puts the baseline three tenths of the font height below the middle, converted from pixels to
  // logical units. A font 20 pixels high on a 740 pixel screen gives 3 * 20 * 480 / 7400 = 3
  // units.
  return (top + bottom) / 2 + 3 * kFontTable[font].height * d.logicalHeight / (10 * d.pixelHeight);
}

void initButton(Button& b, const Rect& area, int offColour, int textColour) {
  b.area = area;
  b.font = kLabelFont;
  b.align = 0;
  b.offColour = offColour;
  b.textColour = textColour;
}

// A body with its label centred in it (drawButton puts labels at left + 10).
void drawCentred(Display& d, const Button& b, int font) {
  drawButtonBody(d, b);
  d.setTextColour(b.textColour);
  d.selectFont(font);
  d.setTextAlign(1);
  d.drawText((b.area.left + b.area.right) / 2, middleBaseline(d, b.area.top, b.area.bottom, font), b.label.get());
}

// A picture in the middle of its button, or the fallback label when the
// picture was not loaded.
void drawArrow(Display& d, Button& b, const BitmapImage& picture, const char* fallback, bool active) {
  // Sets the look afresh at each draw from active alone. An inactive arrow keeps its flat, empty
  // body, so the folder line does not change shape as pages or folders change.
  b.state = 0;
  b.offColour = active ? kLightBlue : kDarkSlateGrey;
  b.style = active ? kRaised : kFlat;
  if (picture.face().pixelW > 0 && !picture.face().rgb.empty()) {
    drawButtonBody(d, b);
    if (!active) return;
    blitImageAt(d, picture, (b.area.left + b.area.right - picture.width) / 2,
                (b.area.top + b.area.bottom - picture.height) / 2);
  } else {
    b.setLabel(active ? fallback : "");
    b.textColour = kBlack;
    drawCentred(d, b, kLabelFont);
  }
}

void drawFolderGlyph(Display& d, int left, int top) {
  d.selectFill(kYellow);
  d.selectPen(kBlack);
  const int tab[] = {left, top + 8, left + 8, top + 8, left + 10, top + 11, left, top + 11};
  d.polygon(tab);
  d.fillRect(left, top + 11, left + 22, top + 27);
}

// For a final "é", stored as C3 A9, the loop drops A9, sees a continuation byte, drops C3 as well
// and stops. An empty name is left empty.
void removeLastCharacter(std::string& s) {
  // Names are kept as UTF-8 bytes: drop continuation bytes with their lead.
  while (!s.empty()) {
    unsigned char c = static_cast<unsigned char>(s.back());
    s.pop_back();
    if ((c & 0xC0) != 0x80) break;
  }
}

}  // namespace

// Reads description and pattern strings in pairs, each ended by a zero byte, until an empty
// description: "MIDI\0*.mid\0\0" gives one filter. The list must carry that extra zero, or the
// scan runs past its end. A null pointer gives an empty list.
std::vector<FileFilter> parseFilterList(const char* filters) {
  std::vector<FileFilter> out;
  if (!filters) return out;
  const char* p = filters;
  while (*p) {
    FileFilter f;
    f.description = p;
    p += f.description.size() + 1;
    f.patterns = p;
    if (f.patterns.empty()) {
      // A description without patterns: that zero byte ended the list.
      f.patterns = "*";
      out.push_back(std::move(f));
      // Stop without moving p: the list is over, and what lies beyond it must not be read.
      break;
    }
    p += f.patterns.size() + 1;
    out.push_back(std::move(f));
  }
  return out;
}

// Tries the patterns between semicolons one by one, as in "*.mid;*.kar", without the spaces around
// them. Empty pieces, such as one left by a trailing semicolon, match nothing.
bool matchesPatterns(std::string_view name, std::string_view patterns) {
  size_t start = 0;
  while (start <= patterns.size()) {
    size_t end = patterns.find(';', start);
    if (end == std::string_view::npos) end = patterns.size();
    std::string_view one = patterns.substr(start, end - start);
    while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
    while (!one.empty() && one.back() == ' ') one.remove_suffix(1);
    // "*.*" means every file, with or without a dot, as it always has.
    if (one == "*.*" || (!one.empty() && globMatch(name, one))) return true;
    start = end + 1;
  }
  return false;
}

void FileChooser::open(bool forSaving, const char* filterList, const std::string& startFolder) {
  saving = forSaving;
  filters = parseFilterList(filterList);
  // Keeps filters from being empty, since draw and listFolder index it by filterIndex without a
  // test.
  if (filters.empty()) filters.push_back(FileFilter{"*", "*"});
  filterIndex = 0;
  name.clear();
  note.clear();
  shifted = false;
  selected = -1;

  const int textColour = kWhite;
  initButton(upButton, Rect{5, 75, 44, 84}, kLightBlue, kBlack);
  initButton(previousButton, Rect{505, 565, 44, 84}, kLightBlue, kBlack);
  initButton(nextButton, Rect{575, 635, 44, 84}, kLightBlue, kBlack);
  initButton(filterButton, Rect{390, 635, 4, 38}, kLightSeaGreen, kBlack);
  initButton(okButton, Rect{400, 505, 440, 476}, kLightSeaGreen, kBlack);
  okButton.setLabel("OK");
  initButton(cancelButton, Rect{515, 635, 440, 476}, kLightCoral, kBlack);
  cancelButton.setLabel("ANNULER");
  // Areas for all slots are set whatever the mode; perPage decides how many are drawn and
  // touchable. Column 1, row 1 gives left 323, right 635, top 132, bottom 170.
  for (int i = 0; i < kChooserEntrySlots; ++i) {
    int col = i % kChooserColumns, row = i / kChooserColumns;
    int left = 5 + col * kColumnPitch, top = kListTop + row * kRowPitch;
    initButton(entryButtons[i], Rect{left, left + kColumnWidth, top, top + kRowHeight}, kBlue,
               textColour);
  }
  // Column 10, row 3 ends at 630 across and 434 down, just above OK. The keys share the screen
  // with lower entry rows, so they count only when saving.
  for (int i = 0; i < kChooserKeys; ++i) {
    int col = i % kChooserKeyColumns, row = i / kChooserKeyColumns;
    int left = 5 + col * kKeyPitchX, top = kKeysTop + row * kKeyPitchY;
    initButton(keys[i], Rect{left, left + kKeyWidth, top, top + kKeyHeight}, kLightBlue, kBlack);
  }
  // Last, because listing needs the filters and filterIndex set above.
  enterFolder(startFolder.empty() ? std::string("/") : startFolder);
}

// Normalises the path as text, without asking the disk, and removes trailing slashes:
// "/music/../midi/" becomes "/midi". chosenPath relies on this, as it adds a slash itself except
// after the root. An empty path means the root.
void FileChooser::enterFolder(const std::string& path) {
  fs::path p = fs::path(path).lexically_normal();
  std::string s = p.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  folder = s.empty() ? "/" : s;
  listFolder();
}

// Rebuilds entries from the disk for the current folder and filter, back on the first page with
// nothing selected. Errors come through error codes, so none of these directory calls throws for a
// file system error.
void FileChooser::listFolder() {
  entries.clear();
  firstShown = 0;
  selected = -1;
  folderUnreadable = false;
  std::error_code ec;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  if (ec) {
    folderUnreadable = true;
    return;
  }
  std::vector<ChooserEntry> folders, files;
  const std::string& patterns = filters[static_cast<size_t>(filterIndex)].patterns;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    // A read error midway keeps the names gathered so far.
    if (ec) break;
    std::string n = it->path().filename().string();
    if (n.empty() || n[0] == '.') continue;  // hidden files and folders
    std::error_code typeError;
    // Links are followed, so a link to a folder can be entered. An entry whose type cannot be read
    // counts as a file. Patterns apply to files only; folders stay listed so that one can move
    // through them.
    if (it->is_directory(typeError)) folders.push_back(ChooserEntry{n, true});
    else if (matchesPatterns(n, patterns)) files.push_back(ChooserEntry{n, false});
  }
  auto byName = [](const ChooserEntry& a, const ChooserEntry& b) { return lessNatural(a.name, b.name); };
  std::sort(folders.begin(), folders.end(), byName);
  std::sort(files.begin(), files.end(), byName);
  entries = std::move(folders);
  entries.insert(entries.end(), files.begin(), files.end());
}

int FileChooser::perPage() const {
  return kChooserColumns * (saving ? kChooserSaveRows : kChooserOpenRows);
}

std::string FileChooser::chosenPath() const {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// Moves by whole pages, which keeps firstShown a multiple of perPage. A move outside the list is
// refused, not clamped: with 23 entries at 10 a page, from 20 a further page would be 30, so the
// last page stays.
void FileChooser::scroll(int pages) {
  int total = static_cast<int>(entries.size());
  int next = firstShown + pages * perPage();
  if (next < 0 || next >= total) return;
  firstShown = next;
}

void FileChooser::draw(Display& d) {
  DrawingIn main(d, kMainWindow);
  d.selectFill(kDarkSlateGrey);
  d.fillRect(0, 0, kScreenRight, kScreenBottom);
  d.selectFill(kLightSeaGreen);
  d.frameRect(Rect{0, kScreenRight - 1, 0, kScreenBottom - 1});

  d.selectFont(kLabelFont);
  d.setTextAlign(0);
  d.setTextColour(kWhite);
  d.drawText(10, 30, W(saving ? "Enregistrer sous" : "Ouvrir un fichier"));
  filterButton.setLabel(filters[static_cast<size_t>(filterIndex)].description);
  // Raised only when there is another filter to switch to, the same condition press uses.
  filterButton.style = filters.size() > 1 ? kRaised : kFlat;
  filterButton.font = kSmallFont;
  drawButton(d, filterButton);

  // The folder line: up arrow, the path's tail, the page arrows.
  drawArrow(d, upButton, d.arrowUp, "^", folder != "/");
  int total = static_cast<int>(entries.size());
  bool paged = total > perPage();
  drawArrow(d, previousButton, d.arrowLeft, "<", paged && firstShown > 0);
  drawArrow(d, nextButton, d.arrowRight, ">", paged && firstShown + perPage() < total);
  d.selectFont(kSmallFont);
  d.setTextAlign(0);
  d.setTextColour(kYellow);
  std::string where = platform::fromUtf8(folder);
  // The path starts at 85, so taking off 90 leaves a margin of 5 before the page arrow or the
  // screen's edge. Its tail is shown because the innermost folder tells most.
  int pathWidth = (paged ? previousButton.area.left : kScreenRight) - 90;
  d.drawText(85, 62, tailThatFits(where, charsAcross(d, pathWidth, kSmallFontWidthPx)));
  if (paged) {
    // Both are rounded for people: firstShown 20 of 23 entries at 10 a page gives 20 / 10 + 1 = 3
    // and (23 + 9) / 10 = 3.
    int page = firstShown / perPage() + 1, pages = (total + perPage() - 1) / perPage();
    d.setTextAlign(2);
    d.setTextColour(kWhite);
    d.drawText(495, 80, "page " + std::to_string(page) + "/" + std::to_string(pages));
  }

  // The entries of the page.
  const int labelChars = charsAcross(d, kColumnWidth - 50, kLabelFontWidthPx);
  for (int slot = 0; slot < perPage(); ++slot) {
    Button& b = entryButtons[slot];
    int i = firstShown + slot;
    if (i >= total) break;
    const ChooserEntry& e = entries[static_cast<size_t>(i)];
    b.offColour = e.folder ? kBrown : kBlue;
    b.state = (!e.folder && i == selected) ? 1 : 0;
    drawButtonBody(d, b);
    int textLeft = b.area.left + 10;
    if (e.folder) {
      drawFolderGlyph(d, b.area.left + 10, b.area.top + 2);
      // Labels are cut to 312 - 50 = 262 units, which leaves room for this shift: 10 + 32 + 262 =
      // 304, inside the row's 312.
      textLeft += 32;
    }
    d.selectFont(kLabelFont);
    d.setTextAlign(0);
    d.setTextColour(kWhite);
    d.drawText(textLeft, middleBaseline(d, b.area.top, b.area.bottom, kLabelFont), headThatFits(platform::fromUtf8(e.name), labelChars));
  }
  if (total == 0) {
    d.selectFont(kLabelFont);
    d.setTextAlign(0);
    d.setTextColour(kLightGrey);
    d.drawText(20, kListTop + 30,
               W(folderUnreadable ? "Dossier illisible" : "Aucun fichier de ce type ici"));
  }

  if (saving) {
    d.selectFont(kLabelFont);
    d.setTextAlign(0);
    d.setTextColour(kWhite);
    d.drawText(10, middleBaseline(d, kNameField.top, kNameField.bottom, kLabelFont), "Nom :");
    d.selectFill(kWhite);
    d.fillRect(kNameField);
    d.setTextColour(kBlack);
    // The underscore serves as a cursor; cutting from the front keeps it and the latest letters in
    // view.
    std::string shown = platform::fromUtf8(name) + "_";
    d.drawText(kNameField.left + 8, middleBaseline(d, kNameField.top, kNameField.bottom, kLabelFont),
               tailThatFits(shown, charsAcross(d, kNameField.right - kNameField.left - 16, kLabelFontWidthPx)));
    for (int k = 0; k < kChooserKeys; ++k) {
      Button& b = keys[k];
      std::string label = kKeyLabels[k];
      if (shifted && label.size() == 1 && label[0] >= 'a' && label[0] <= 'z')
        label[0] = static_cast<char>(label[0] - 'a' + 'A');
      // The key shows the letter a press would add, as press applies the same shift to the same
      // range.
      b.setLabel(label);
      b.state = (k == kShiftKeyIndex && shifted) ? 1 : 0;
      b.textColour = b.state ? kWhite : kBlack;
      drawCentred(d, b, label.size() > 1 ? kSmallFont : kLabelFont);
    }
  }

  // Bottom line: what is chosen, or a remark; then OK and ANNULER.
  d.selectFont(kSmallFont);
  d.setTextAlign(0);
  std::string line = note;
  if (line.empty() && !saving && !name.empty()) line = W("Fichier : ") + platform::fromUtf8(name);
  d.setTextColour(note.empty() ? kWhite : kYellow);
  d.drawText(10, 465, headThatFits(line, charsAcross(d, okButton.area.left - 20, kSmallFontWidthPx)));
  drawCentred(d, okButton, kLabelFont);
  drawCentred(d, cancelButton, kLabelFont);
  d.present();
}

// Tests only that there is a name and that the path fits, not the file itself. An empty name when
// saving is handed to the caller to deal with; when opening it only leaves a remark for the next
// draw.
ChooserAction FileChooser::confirm() {
  if (name.empty()) {
    if (saving) return ChooserAction::EmptyName;
    note = W("Touchez d'abord un fichier");
    return ChooserAction::None;
  }
  // The destination holds 259 characters and the terminating zero.
  if (static_cast<int>(chosenPath().size()) >= kChooserPathSize) {
    note = W("Chemin trop long");
    return ChooserAction::None;
  }
  return ChooserAction::Chosen;
}

ChooserAction FileChooser::press(const Press& p) {
  // A remark lasts until the next press, wherever that falls. Only the coordinates of p are
  // tested, not its window.
  note.clear();
  if (hitTest(p, cancelButton.area)) return ChooserAction::Cancelled;
  if (hitTest(p, okButton.area)) return confirm();
  if (hitTest(p, upButton.area)) {
    if (folder != "/") enterFolder(fs::path(folder).parent_path().string());
    return ChooserAction::None;
  }
  if (hitTest(p, previousButton.area)) {
    scroll(-1);
    return ChooserAction::None;
  }
  if (hitTest(p, nextButton.area)) {
    scroll(1);
    return ChooserAction::None;
  }
  if (filters.size() > 1 && hitTest(p, filterButton.area)) {
    filterIndex = (filterIndex + 1) % static_cast<int>(filters.size());
    // The entries depend on the patterns, so the folder is read again.
    listFolder();
    return ChooserAction::None;
  }
  for (int slot = 0; slot < perPage(); ++slot) {
    int i = firstShown + slot;
    if (i >= static_cast<int>(entries.size())) break;
    if (!hitTest(p, entryButtons[slot].area)) continue;
    const ChooserEntry& e = entries[static_cast<size_t>(i)];
    if (e.folder) {
      // The new path is built before the call clears entries; e refers into that list and must not
      // be used afterwards.
      enterFolder((folder == "/" ? "/" : folder + "/") + e.name);
      // When opening, the name belonged to the folder just left. When saving, what was typed is
      // kept for the new folder.
      if (!saving) name.clear();
      return ChooserAction::None;
    }
    // A second touch on the file already chosen opens it, as a double click would.
    bool again = !saving && i == selected;
    // Must follow the comparison above, or a first touch would count as a second. When saving, a
    // touch only copies the file's name into the field, where it can still be edited.
    selected = i;
    name = e.name;
    return again ? confirm() : ChooserAction::None;
  }
  if (saving) {
    for (int k = 0; k < kChooserKeys; ++k) {
      if (!hitTest(p, keys[k].area)) continue;
      if (k == kEraseKeyIndex) {
        removeLastCharacter(name);
      } else if (k == kShiftKeyIndex) {
        // Stays on until touched again, not just for one letter.
        shifted = !shifted;
      } else {
        char c = k == kSpaceKeyIndex ? ' ' : kKeyLabels[k][0];
        if (shifted && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        // Same limit as confirm: with room for 259 characters, a path of 258 takes one more and a
        // path of 259 takes none. A letter that does not fit is dropped silently.
        if (static_cast<int>(chosenPath().size()) + 1 < kChooserPathSize) name.push_back(c);
      }
      return ChooserAction::None;
    }
  }
  return ChooserAction::None;
}

ChooserAction FileChooser::key(const platform::Event& e) {
  // A key gives its key-down code and then its character: control keys act on
  // the key-down, text comes from the character, so nothing is typed twice.
  if (e.type == EventType::KeyDown) {
    switch (e.value) {
      case kKeyEsc:
        return ChooserAction::Cancelled;
      case kKeyEnter:
        return confirm();
      case kKeyBackspace:
      // Code 46 is also the character '.', but that comes as a Char event, so a typed dot reaches
      // the name and does not erase.
      case kKeyDelete:
        if (saving) removeLastCharacter(name);
        return ChooserAction::None;
      default:
        return ChooserAction::None;
    }
  }
  if (e.type != EventType::Char || !saving) return ChooserAction::None;
  unsigned char c = static_cast<unsigned char>(e.value);
  // Control characters and the folder separators never enter a file name.
  if (c < kFirstPrintable || c == 127 || c == '/' || c == '\\') return ChooserAction::None;
  // The event carries a single byte while the name is UTF-8: "é" arrives as E9 and is stored as
  // two bytes, which is why the limit below counts typed.size() and not 1.
  std::string typed = platform::toUtf8(std::string(1, static_cast<char>(c)));
  if (chosenPath().size() + typed.size() < static_cast<size_t>(kChooserPathSize)) name += typed;
  note.clear();
  return ChooserAction::None;
}
