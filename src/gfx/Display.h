// The one drawing object of the console: windows by number, fonts, colours,
// the pointer and key state, the screen geometry and the redraw requests.
// Screens are laid out in logical units, 640 x 480 per screen; every drawing
// operation converts to pixels when it draws.
#pragma once
#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "gfx/BitmapImage.h"
#include "gfx/ByteRing.h"
#include "gfx/Rect.h"
#include "platform/Canvas.h"
#include "platform/Windows.h"

// The console's windows, by the number the window system knows each by.
// Secondary windows are created on first use and then shown or hidden.
enum WindowId : int {
  kMainWindow = 0,             // the stop panel, across the screens
  kVirtualKeyboardWindow = 1,  // the virtual keyboards, played by touch or by typing
  kKeypadWindow = 2,           // "NUM COMB": the keypad that calls a combination by its number
  kNameKeyboardWindow = 3,     // "NOM COMBINAISON": the keyboard that edits a combination's name
  kMonitorWindow = 4,          // "INPUT MONITOR": the last MIDI message received, one line
  kRanksWindow = 5,            // "REGISTRES REELS": each output rank's pipes, as sent to the relays
  kPlayerWindow = 7,           // "MIDI PLAYER": the MIDI file player's staff, dots and speed slider
  kDeviceListWindow = 8,       // "MIDI DEVICES IN OUT": every MIDI device, to pick the ones to open
};
constexpr int kWindowCount = 16;  // room for window numbers 0..15

// Codes of the typed keys the console answers to, as its key buffer holds
// them. A key press gives its virtual-key code (letters in upper case), a
// typed character its Windows-1252 byte, and both land in the one buffer:
// some codes mean a key and a character at once.
enum KeyCode : int {
  kKeyBackspace = 8,
  kKeyTab = 9,
  kKeyEnter = 13,
  kKeyEsc = 27,            // the console: save the combinations and end
  kKeySpace = 32,          // the bar's press is not buffered, only its character
  kKeyExclamation = '!',   // virtual keyboards: to the next keyboard
  kKeyQuote = '"',         // virtual keyboards: to the previous keyboard
  kKeyArrowUp = 38,        // also the character '&'
  kKeyArrowDown = 40,      // also the character '('
  kKeyPlus = '+',          // virtual keyboards: the cursor note up, as the up arrow
  kKeyMinus = '-',         // virtual keyboards: the cursor note down, as the down arrow
  kKeyDelete = 46,         // also the character '.'
  kKeyOne = '1',           // virtual keyboards: the cursor moves by one key
  kKeyTwo = '2',           // virtual keyboards: the cursor moves by two keys
  kKeyD = 'D',             // the console: the output ranks window on or off
  kKeyF = 'F',             // the console: virtual keyboard mode 2 on or off
  kKeyS = 'S',             // the console: back to the standard stop panel
  kKeyV = 'V',             // the console: the virtual keyboards window on or off
};

// A press as the handlers get it: the window it fell in and where, in
// logical units. Handlers test it against their areas; nothing else of the
// pointer's state is theirs to read.
struct Press {
  WindowId window = kMainWindow;
  int x = 0, y = 0;
};
// Whether the press lies inside r, every edge included.
inline bool hitTest(const Press& p, const Rect& r) {
  return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// Bits of the redraw requests (Display::redrawRequest, Display::panelRedraw).
// Any non-zero redrawRequest draws the active screen once.
enum RedrawBits : int {
  kRedrawScreen = 1,                                    // panelRedraw: the whole stop panel
  kRedrawClearFirst = 2,                                // the main window is cleared first
  kRedrawFull = kRedrawScreen | kRedrawClearFirst,
  kRedrawMonitor = 8,                                   // the input monitor was just opened
};
constexpr int kFontCount = 18;
constexpr int kColourCount = 16;
constexpr int kMaxPolyPoints = 150;

// Colour numbers with a meaning of their own in the console's screens.
enum Colour : int {
  kBlack = 0, kBlue = 1, kGreen = 2, kCyan = 3, kRed = 4, kMagenta = 5, kBrown = 6,
  kLightGrey = 7, kDarkSlateGrey = 8, kLightBlue = 9, kLightSeaGreen = 10, kLightCyan = 11,
  kLightCoral = 12, kPaleVioletRed = 13, kYellow = 14, kWhite = 15,
};

extern const platform::Rgb kColourTable[kColourCount];
extern const platform::FontSpec kFontTable[kFontCount];

struct Display {
  platform::WindowSystem* ws = nullptr;

  bool window[kWindowCount] = {};                 // created
  platform::Canvas* dc[kWindowCount] = {};        // set at the window's first paint
  BitmapImage arrowLeft, arrowRight, arrowUp;
  // The window drawing goes to: selected by a DrawingIn scope, never left
  // behind by a screen.
  WindowId currentWindow = kMainWindow;
  WindowId eventWindow = kMainWindow;     // the window of the last event
  ByteRing keyBuffer{256};
  uint8_t timerExpired = 0;
  int lastKeyDown = 0;
  int pointerX = 0;
  int pointerY = 0;
  int leftDown = 0;
  int rightDown = 0;
  uint8_t leftPress = 0;
  uint8_t rightPress = 0;
  // Presses that arrived while a handler flashed a button, oldest first:
  // each is handed to the main loop in turn (takeHeldPress) rather than
  // recorded over the press being handled.
  struct HeldPress {
    WindowId window = kMainWindow;
    int x = 0, y = 0;  // logical units
  };
  static constexpr int kHeldPresses = 16;
  HeldPress heldPresses[kHeldPresses];
  int heldFirst = 0;
  int heldCount = 0;
  int flashDepth = 0;
  int pixelWidth = 2560;
  int pixelHeight = 740;
  int wheelDelta = 0;
  const int logicalWidth = 640;
  const int logicalHeight = 480;
  int fillColour = 0;
  int screens = 2;
  // Set from the MIDI thread too: single stores, read by the refresh step.
  std::atomic<int> redrawRequest{0};   // RedrawBits
  std::atomic<int> panelRedraw{0};     // RedrawBits

  // Drawing state selected into each window's context, as a device context keeps it.
  struct Selection {
    int font = 0;
    int align = 0;
    int textColour = 15;
    int pen = 0;
    int brush = 0;
    int curX = 0, curY = 0;  // pixels
  };
  Selection sel[kWindowCount];
  bool classRegistered[kWindowCount] = {};

  explicit Display(platform::WindowSystem* windows);

  // Screen settings from the options and organ files; a zero or absurd value
  // keeps the previous one (the conversions divide by them).
  void setScreens(int value);
  void setPixelWidth(int value);
  void setPixelHeight(int value);

  // Logical to pixel, multiplication first. Computed in 64 bits and kept
  // within kMaxPixelCoordinate: whatever an organ file places, far off the
  // surface stays far off it, without overflow.
  static constexpr int64_t kMaxPixelCoordinate = int64_t{1} << 22;
  static int clampPixel(int64_t p) {
    return static_cast<int>(p < -kMaxPixelCoordinate ? -kMaxPixelCoordinate
                                                     : p > kMaxPixelCoordinate ? kMaxPixelCoordinate : p);
  }
  int toPixelX(int x) const { return clampPixel(int64_t{x} * pixelWidth / logicalWidth / screens); }
  int toPixelY(int y) const { return clampPixel(int64_t{y} * pixelHeight / logicalHeight); }
  // The logical x where the screen holding logical x starts (0, 640, ...).
  int screenLeft(int x) const {
    const int screen = x < 0 ? 0 : x / logicalWidth;
    return (screen < screens ? screen : screens - 1) * logicalWidth;
  }
  // Pixel to logical, for pointer events (client coordinates as unsigned 16-bit).
  int toLogicalX(int cx) const;
  int toLogicalY(int cy) const;

  void openMainWindow();
  void selectFont(int n);
  void setTextAlign(int mode, int ignored = 0);
  void setTextColour(int c);
  void selectFill(int c);
  void selectPen(int c);
  void drawText(int x, int y, std::string_view text);
  // Text that must stay inside box (logical units), anchored at (x, y) as
  // drawText anchors it. Text that would cross the box is shrunk, down to a
  // readable size, then cut with an ellipsis, and moved inside the box.
  void drawTextFitted(int x, int y, std::string_view text, const Rect& box);
  // The same, anchored in the box by the alignment in force, on its middle.
  void drawTextFitted(const Rect& box, std::string_view text);
  // Width of the text in the current window's font, in logical units rounded
  // up: fonts have a size in pixels, so it depends on the screen settings.
  int textWidth(std::string_view text) const;
  void fillRect(const Rect& r);
  void fillRect(int left, int top, int right, int bottom);
  void frameRect(const Rect& r);
  // Points as x, y pairs in turn; beyond kMaxPolyPoints they are left out.
  void polygon(std::span<const int> xy);
  void polyline(std::span<const int> xy);
  void moveTo(int x, int y);
  void lineTo(int x, int y);
  void ellipse(int cx, int cy, int rx, int ry);
  void clearWindow(WindowId n);
  void clearMain() { clearWindow(kMainWindow); }
  void drawStaff(int x, int y);
  // The press being handled: the window and position last recorded.
  Press press() const { return Press{eventWindow, pointerX, pointerY}; }
  int pointerButtons() const { return rightDown == 1 ? 2 : leftDown; }
  void waitForLeftDown();

  // Windows, message pump and timers. Every wait below runs the organ's
  // sounding between two looks at the window system (WaitHooks): a screen
  // that waits never holds a key back from its pipe.
  // The next event, waiting for it as long as it takes; false when none can
  // come any more.
  bool waitEvent(platform::Event& e);
  void openWindow(WindowId n, std::string_view title, int x, int y, int width, int height, int colour);
  void showWindow(WindowId n, platform::ShowMode mode);
  bool pumpMessage(bool blocking);
  void dispatch(const platform::Event& e);
  void delay(int ms);
  // A delay that a left press ends early, for screens that must answer a
  // touch at once whatever they wait for. True when a press is waiting.
  bool delayUntilPress(int ms);
  // A handler's flash: the delay while a button or key shows pressed. A
  // press that arrives meanwhile is held, not lost: a quick finger on the
  // keypad gets every digit.
  void flash(int ms);
  // Makes the oldest held press the recorded one (leftPress, pointer,
  // eventWindow) when no press is waiting to be handled; the main loop
  // calls it before it looks at leftPress.
  void takeHeldPress();
  int readKey();
  int keyAvailable();
  void refresh();
  // Shows what was drawn since the last call; run once per pump step.
  void present();

  // The surface drawing goes to, or null while the current window has no context.
  platform::Canvas* target() const;
  // A box with one OK button (Windows-1252 texts). Once the main window is
  // up it is drawn in it and waited for in the console's own loop; before
  // that it is the window system's box (a line on standard error headless).
  void messageBox(std::string_view text, std::string_view caption);
  // Boxes drawn in the main window on the scripted backend too, as in a real
  // window (tests); headless runs keep the line on standard error.
  bool drawnMessageBoxes = false;
};

// The window the drawing calls in its scope go to. Drawing always names its
// window: the scope selects it on opening and gives the previous one back
// when it ends, so a screen that returns early, or forgets the window it
// switched to, cannot leave later drawing (an overlay, the panel) in the
// wrong window.
class DrawingIn {
 public:
  DrawingIn(Display& d, WindowId window) : display_(d), previous_(d.currentWindow) { d.currentWindow = window; }
  ~DrawingIn() { display_.currentWindow = previous_; }
  DrawingIn(const DrawingIn&) = delete;
  DrawingIn& operator=(const DrawingIn&) = delete;

 private:
  Display& display_;
  WindowId previous_;
};

// What window events mean to the console above this layer. The window
// procedures only record input and redraw requests; whatever a close, a
// move or a wheel turn changes in the console's own state goes through these
// operations, filled by app/ (a null entry does nothing). Each is handed
// the record's context: what app/ acts on, so the hooks reach for no global.
struct WindowHooks {
  void* context = nullptr;
  // The organist closed the main window: run before the process ends.
  void (*mainWindowClosed)(void* context) = nullptr;
  // Secondary window n was closed (it is hidden already).
  void (*windowClosed)(void* context, WindowId n) = nullptr;
  // The pointer moved in window n (leftDown tells whether it drags).
  void (*pointerMoved)(void* context, WindowId n) = nullptr;
  // The wheel turned over the main or the virtual keyboards' window.
  void (*wheelTurned)(void* context) = nullptr;
  // A modal chooser used that turn itself: the console must not see it.
  void (*wheelTaken)(void* context) = nullptr;
};
extern WindowHooks gWindowHooks;

// What runs while the main thread waits: the organ's sounding (keys to
// pipes, the relay refresh, the requests of the other threads), filled by
// app/. sound runs once before every look at the window system inside a
// wait; deadlineMs says when it next has work without input (the wait
// sleeps no longer). Null entries: the wait only waits.
struct WaitHooks {
  void* context = nullptr;
  void (*sound)(void* context) = nullptr;
  uint64_t (*deadlineMs)(void* context, uint64_t nowMs) = nullptr;
};
extern WaitHooks gWaitHooks;

// Run by refresh: the console screens' redraw (set by main).
extern void (*gScreenRedraw)();
