// The entry windows opened from the combination labels. Keys are picture
// buttons of the organ's key grids (numericKeypad, textKeyboard); a key is
// shown pressed for a moment so a finger on the touch screen sees it took.
#include "organ/Keypad.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "gfx/Display.h"
#include "organ/Actions.h"
#include "organ/Combinations.h"
#include "organ/Organ.h"
#include "organ/StopPanel.h"
#include "platform/Text.h"

using platform::ShowMode;

namespace {

// Keypad keys in grid order: 7 8 9 / 4 5 6 / 1 2 3 / 0 Sup OK.
constexpr int kKeypadDigits[] = {7, 8, 9, 4, 5, 6, 1, 2, 3, 0};
constexpr int kKeypadDigitKeys = 10;
constexpr int kKeypadSup = 10;
constexpr int kKeypadOk = 11;
constexpr int kMaxTypedDigits = 3;
constexpr int kMaxTypedNumber = 1000;
// The name keyboard's last key erases one character.
constexpr int kBackspaceKey = 43;
constexpr int kKeyFlashMs = 100;
constexpr int kKeypadMarginX = 10, kKeypadMarginY = 60;
constexpr int kNameMarginX = 20, kNameMarginY = 70;
// The highest a typing window stands: below the panel's top row.
constexpr int kSecondaryTop = 50;

// The top of a window of this height that types into field: just below the
// field, and not higher than y 50; above the field when below it the window
// would run off the screen's bottom and above it there is room. Either way
// the window never covers what is being typed.
int topUnder(const Display& d, const Rect& field, int height) {
  const int below = std::max(kSecondaryTop, field.bottom + 2);
  const int above = field.top - 2 - height;
  return below + height > d.logicalHeight && above >= 0 ? above : below;
}

int firstKeyHit(const StopBlock& grid, const Press& p) {
  if (!grid.stops) return -1;
  for (int i = 0; i < grid.stopCount; ++i)
    if (hitTest(p, grid.stops[i].buttonArea)) return i;
  return -1;
}

bool singleLetter(const char* caption) {
  return caption[0] != '\0' && caption[1] == '\0' &&
         ((caption[0] >= 'A' && caption[0] <= 'Z') || (caption[0] >= 'a' && caption[0] <= 'z'));
}

char withCase(char c, bool capitals) {
  if (capitals && c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (!capitals && c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  return c;
}

// A name keyboard key: its picture, and its caption with letters in the case
// MAJ selects; the words (ESC, DEL, MAJ, OK) stay in capitals.
void drawLetterKey(Display& d, const Stop& key, bool pressed, bool capitals) {
  const BitmapImage& img = pressed ? key.onImage : key.offImage;
  blitImage(d, img);
  char caption[sizeof img.caption];
  platform::copyBounded(caption, key.onImage.caption);
  if (singleLetter(caption)) caption[0] = withCase(caption[0], capitals);
  d.selectFont(img.font);
  d.setTextAlign(1);
  d.setTextColour(img.colour);
  d.drawText(img.area.left + img.width / 2, img.area.top + img.height / 3 + 10, caption);
}

// The typed number goes on the panel's number label while it is typed.
void showTypedNumber(Organ& o, Display& d) {
  DrawingIn main(d, kMainWindow);
  char text[16];
  std::snprintf(text, sizeof text, "%3d", o.typedNumber);
  o.combinationNumberButton.setLabel(text);
  drawButton(d, o.combinationNumberButton);
}

void showEditedName(Organ& o, Display& d) {
  DrawingIn main(d, kMainWindow);
  NameEntry& other = o.otherName;
  Button& label = other.text ? *other.label : o.combinationNameButton;
  label.setLabel(other.text ? other.text : o.combinationNameText);
  drawButton(d, label);
}

void closeNumberKeypad(Organ& o, Display& d) {
  o.numberEntryActive = 0;
  o.panelActive = 1;
  o.virtualKeyboardMode = 0;
  o.activeScreen = kScreenPanel;
  d.showWindow(kKeypadWindow, ShowMode::Hidden);
  d.showWindow(kMainWindow, ShowMode::Maximised);
}

void typeDigit(Organ& o, Display& d, const Stop& key, int digit) {
  showButton(d, key, true);
  if (o.typedNumber < kMaxTypedNumber && o.typedDigits < kMaxTypedDigits) {
    o.typedNumber = o.typedNumber * 10 + digit;
    ++o.typedDigits;
    showTypedNumber(o, d);
  }
  d.flash(kKeyFlashMs);
  showButton(d, key, false);
}

}  // namespace

void touchCombinationNumber(Organ& o, Display& d, const Press& p) {
  if (hitTest(p, o.combinationNumberButton.area)) openNumberKeypad(o, d);
}

void touchCombinationName(Organ& o, Display& d, const Press& p) {
  if (hitTest(p, o.combinationNameButton.area)) openNameKeyboard(o, d);
}

void openNumberKeypad(Organ& o, Display& d) {
  const Rect& size = o.numericKeypad.bounds;
  // On the screen of the number it types, below it.
  const Rect& field = o.combinationNumberButton.area;
  const int height = size.bottom + kKeypadMarginY;
  d.openWindow(kKeypadWindow, "NUM COMB", d.screenLeft(field.left), topUnder(d, field, height),
               size.right + kKeypadMarginX, height, kGreen);
  d.showWindow(kMainWindow, ShowMode::Maximised);
  d.showWindow(kKeypadWindow, ShowMode::Normal);
  o.numberEntryActive = 1;
  o.panelActive = 0;
  o.activeScreen = kScreenKeypad;
  {
    DrawingIn keypad(d, kKeypadWindow);
    drawNumberKeypad(o, d);
  }
  d.redrawRequest = kRedrawScreen;
}

void drawNumberKeypad(Organ& o, Display& d) {
  StopBlock& grid = o.numericKeypad;
  if (!grid.stops) return;
  for (int i = 0; i < grid.stopCount; ++i) showButton(d, grid.stops[i], grid.stops[i].stateByte & kStopDrawn);
}

void numberKeypadPress(Organ& o, Display& d, const Press& p) {
  DrawingIn keypad(d, kKeypadWindow);
  if (o.typedDigits == 0) o.typedNumber = 0;
  const int key = firstKeyHit(o.numericKeypad, p);
  if (key < 0) return;
  if (key < kKeypadDigitKeys) {
    typeDigit(o, d, o.numericKeypad.stops[key], kKeypadDigits[key]);
  } else if (key == kKeypadSup) {
    o.typedNumber /= 10;
    if (o.typedDigits > 0) --o.typedDigits;
    showTypedNumber(o, d);
  } else if (key == kKeypadOk) {
    // The typed number becomes current silently: the organist announces it
    // with a piston or ENVOI when ready.
    o.typedDigits = 0;
    closeNumberKeypad(o, d);
    actionSelect(o, o.typedNumber);
    d.redrawRequest = kRedrawScreen;
  }
}

// Opens the name keyboard on the screen of the field it types into, clear of it.
void showNameKeyboard(Organ& o, Display& d, const char* title, const Rect& field) {
  const Rect& size = o.textKeyboard.bounds;
  const int height = size.bottom + kNameMarginY;
  d.openWindow(kNameKeyboardWindow, title, d.screenLeft(field.left) + 10, topUnder(d, field, height),
               size.right + kNameMarginX, height, kGreen);
  d.showWindow(kMainWindow, ShowMode::Maximised);
  d.showWindow(kNameKeyboardWindow, ShowMode::Normal);
  o.nameEntryActive = 1;
  DrawingIn keyboard(d, kNameKeyboardWindow);
  drawNameKeyboard(o, d);
}

void openNameKeyboard(Organ& o, Display& d) {
  o.otherName = NameEntry{};
  showNameKeyboard(o, d, "NOM COMBINAISON", o.combinationNameButton.area);
  o.activeScreen = kScreenNameKeyboard;
  d.redrawRequest = kRedrawScreen;
}

void openNameKeyboardFor(Organ& o, Display& d, const char* title, char* text, int maxLength, Button& label) {
  o.otherName = NameEntry{text, maxLength, &label, 0};
  showNameKeyboard(o, d, title, label.area);
  showEditedName(o, d);
}

void closeNameKeyboardFor(Organ& o, Display& d) {
  o.otherName.text = nullptr;
  o.nameEntryActive = 0;
  d.showWindow(kNameKeyboardWindow, ShowMode::Hidden);
}

void drawNameKeyboard(Organ& o, Display& d) {
  StopBlock& grid = o.textKeyboard;
  if (!grid.stops) return;
  for (int i = 0; i < grid.stopCount; ++i) {
    drawLetterKey(d, grid.stops[i], grid.stops[i].stateByte & kStopDrawn, grid.shifted != 0);
  }
}

void nameKeyboardPress(Organ& o, Display& d, const Press& p) {
  DrawingIn keyboard(d, kNameKeyboardWindow);
  StopBlock& grid = o.textKeyboard;
  const int index = firstKeyHit(grid, p);
  if (index < 0) return;
  const Stop& key = grid.stops[index];
  const bool capitals = grid.shifted != 0;
  const char* caption = key.onImage.caption;
  NameEntry& other = o.otherName;
  char* name = other.text ? other.text : o.combinationNameText;
  const size_t maxLength = static_cast<size_t>(other.text ? other.maxLength : kMaxNameLength);
  const size_t length = std::strlen(name);
  drawLetterKey(d, key, true, capitals);

  if (index == kBackspaceKey) {
    if (length > 0) {
      name[length - 1] = '\0';
      showEditedName(o, d);
      d.flash(kKeyFlashMs);
    }
    drawLetterKey(d, key, false, capitals);
  } else if (std::strcmp(caption, "OK") == 0 && other.text) {
    // Another screen's name: that screen takes it from here.
    other.confirmed = 1;
    d.showWindow(kNameKeyboardWindow, ShowMode::Hidden);
    o.nameEntryActive = 0;
  } else if (std::strcmp(caption, "OK") == 0) {
    // The name confirmed is the current combination's at once, as the
    // organist reads it on the label; its stops change only with ENREG.
    if (o.currentCombination >= 0 && o.currentCombination < kCombinationCount)
      platform::copyBounded(o.combinationNames[o.currentCombination], o.combinationNameText);
    showEditedName(o, d);
    d.showWindow(kNameKeyboardWindow, ShowMode::Hidden);
    o.nameEntryActive = 0;
    o.panelActive = 1;
    o.activeScreen = kScreenPanel;
    d.redrawRequest = kRedrawFull;
  } else if (std::strcmp(caption, "MAJ") == 0) {
    grid.shifted = capitals ? 0 : 1;
    drawNameKeyboard(o, d);
  } else if (std::strcmp(caption, "DEL") == 0) {
    name[0] = '\0';
    showEditedName(o, d);
    drawLetterKey(d, key, false, capitals);
  } else {
    // Any other key types the first letter of its caption; an unlabelled
    // key types nothing.
    const char c = withCase(caption[0], capitals);
    if (c != '\0' && length < maxLength) {
      name[length] = c;
      name[length + 1] = '\0';
    }
    showEditedName(o, d);
    d.flash(kKeyFlashMs);
    drawLetterKey(d, key, false, capitals);
  }
}
