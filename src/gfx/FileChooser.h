// File choosers: where the organist picks an organ file, a combination file
// or a MIDI file. The console has no desktop dialogs of its own, so the
// chooser is drawn over the stop panel with the console's own buttons, large
// enough for a finger on the touch screen: folders to walk into, the files
// that match the caller's patterns, an up arrow to the parent folder, page
// arrows for long lists, and for saving a name typed on an on-screen keyboard
// (or the computer's). It is modal: nothing else of the console runs until it
// closes.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "gfx/Button.h"

namespace platform { struct Event; }
struct Display;
struct Press;

// Destination buffers hold at least this many characters, the terminating
// zero included: a longer full path is refused.
constexpr int kChooserPathSize = 260;

constexpr int kChooserChosen = 2;
constexpr int kChooserCancelled = -1;
constexpr int kChooserEmptyName = 27;

// filters: pairs of zero-terminated texts, a description and its patterns
// ("*.mid", several joined by ';'), the list ending with one more zero byte.
// The first pair is in force when the chooser opens. Both return 2 with the
// full path in dest, or -1 (dest untouched) when the organist cancels;
// chooseSaveFile returns 27 when OK was touched with an empty name. Choosing
// moves the process's current folder to the chosen file's folder, so relative
// paths used afterwards (pictures, the combination file's bare name) are
// resolved from there.
int chooseOpenFile(Display& d, char* dest, const char* filters);
int chooseSaveFile(Display& d, char* dest, const char* filters);

// Headless runs: the answer to the next chooser, taken at once instead of
// drawing it (a relative path is taken from the current folder). The script
// commands "choose PATH" and "cancel" call these; d is the display a chooser
// may be open on, woken to take the answer.
void queueChooserAnswer(Display& d, const std::string& path);
void queueChooserCancel(Display& d);

// ---- the drawn chooser (exposed for its tests) ----

struct FileFilter {
  std::string description;
  std::string patterns;   // "*.wri;*.WRI"
};

std::vector<FileFilter> parseFilterList(const char* filters);
// Case-insensitive match of a file name against ';'-separated patterns with
// '*' and '?'.
bool matchesPatterns(std::string_view name, std::string_view patterns);

struct ChooserEntry {
  std::string name;   // bytes as the file system has them
  bool folder = false;
};

enum class ChooserAction { None, Chosen, Cancelled, EmptyName };

constexpr int kChooserColumns = 2;
constexpr int kChooserOpenRows = 8;
constexpr int kChooserSaveRows = 4;
constexpr int kChooserEntrySlots = kChooserColumns * kChooserOpenRows;
constexpr int kChooserKeyRows = 4;
constexpr int kChooserKeyColumns = 11;
constexpr int kChooserKeys = kChooserKeyRows * kChooserKeyColumns;

struct FileChooser {
  bool saving = false;
  std::vector<FileFilter> filters;
  int filterIndex = 0;
  std::string folder;                 // absolute, no trailing '/' but for the root
  std::vector<ChooserEntry> entries;  // folders first, then matching files
  bool folderUnreadable = false;
  int firstShown = 0;                 // index of the first entry on the page
  int selected = -1;                  // the file touched (open mode)
  std::string name;                   // the chosen file's name, or the one typed
  bool shifted = false;               // capitals on the on-screen keyboard
  std::string note;                   // a short remark on the bottom line

  Button upButton, previousButton, nextButton, filterButton, okButton, cancelButton;
  Button entryButtons[kChooserEntrySlots];
  Button keys[kChooserKeys];

  void open(bool forSaving, const char* filterList, const std::string& startFolder);
  // Lists the folder again with the filter in force; back to the first page.
  void listFolder();
  int perPage() const;
  // The full path of the chosen or typed name.
  std::string chosenPath() const;

  // Drawn over the main window.
  void draw(Display& d);
  // A left press in the main window.
  ChooserAction press(const Press& p);
  // OK: the chosen name if there is one and its full path fits.
  ChooserAction confirm();
  // One key message: a key-down code or a typed character.
  ChooserAction key(const platform::Event& e);
  void scroll(int pages);
  void enterFolder(const std::string& path);
};
