// Windows, input events, the millisecond timer and message boxes. Two
// backends behind one record: real SDL2 windows, or a scripted queue with a
// virtual clock for tests and headless runs. The console's window procedures
// live above this layer; here an event is only what happened, where.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "platform/Canvas.h"

namespace platform {

constexpr int kMaxWindows = 16;

enum class EventType : uint8_t {
  None,
  LeftDown,
  LeftUp,
  RightDown,
  RightUp,
  Move,
  Wheel,    // value: signed rotation, 120 per notch away from the user
  KeyDown,  // value: virtual-key code (letters upper case, Esc 27, ...)
  Char,     // value: Windows-1252 character byte
  Paint,
  Resize,   // x, y: new client size in pixels
  Close,
  Timer,
};

// x and y are pixel coordinates in the window's surface.
struct Event {
  EventType type = EventType::None;
  int window = 0;
  int x = 0;
  int y = 0;
  int value = 0;
};

enum class ShowMode { Normal, Maximised, Hidden };

// How the real windows sit on the console's screens (chosen on the command
// line: the platform, not the organ).
struct ScreenSettings {
  // The main window covers the console's screens: no decorations, from the
  // desktop's top-left corner, at its surface's own pixels (never scaled to
  // the desktop), above other windows. Secondary windows stay above it.
  bool kiosk = false;
  // Touch screens: no pointer drawn over the console's windows.
  bool hidePointer = false;
};

struct SdlBackend;

// The in-memory backend: a queue of events that a script (or a test) fills,
// and a virtual clock that only moves when told to.
struct ScriptedBackend {
  std::deque<Event> ready;      // delivered in order
  std::deque<Event> afterPass;  // delivered once one more main-loop pass has run
  bool realTime = false;
  uint64_t virtualMs = 0;
  int64_t timerDeadline = -1;   // ms on this backend's clock; -1 when stopped
  int waitRemaining = 0;        // virtual ms still to pass, one per main-loop pass
  uint64_t waitUntil = 0;       // the same in real time
  int idlePasses = 0;
  bool eventThisPass = false;
  bool scriptEnded = false;
  bool closeSent = false;
  // Asks the script for its next command; returns false when it has ended.
  std::function<bool()> feed;
  // Optional hook run once per virtual millisecond (MIDI and port simulations).
  std::function<void()> onTick;

  uint64_t now() const;
  void advance(int ms);
  bool timerDue() const { return timerDeadline >= 0 && static_cast<int64_t>(now()) >= timerDeadline; }
  bool feedOnce();
};

struct WindowSystem {
  enum class Kind { Sdl, Scripted };

  Kind kind = Kind::Scripted;
  SdlBackend* sdl = nullptr;
  ScriptedBackend scripted;
  Canvas canvas[kMaxWindows];
  bool exists[kMaxWindows] = {};
  bool visible[kMaxWindows] = {};
  std::string title[kMaxWindows];
  Rgb background[kMaxWindows] = {};
  Point position[kMaxWindows] = {};  // where each window was last placed on the desktop, in pixels

  WindowSystem() = default;
  ~WindowSystem();
  WindowSystem(const WindowSystem&) = delete;
  WindowSystem& operator=(const WindowSystem&) = delete;

  // Starts SDL2 video; false (with the reason) when no display can be reached.
  bool startSdl(std::string* why, const ScreenSettings& settings = {});
  void startScripted(bool realTime);

  // Creates window n with a surface of w x h pixels placed at (x, y) on the
  // desktop. The window is not shown yet.
  bool createWindow(int n, std::string_view titleCp1252, int x, int y, int w, int h, Rgb background);
  // Gives window n's surface a new pixel size (the screen settings changed).
  void setSurfaceSize(int n, int w, int h);
  // Moves window n to (x, y) with a surface of w x h pixels, as createWindow
  // places it; a surface of another size starts in the background colour.
  void place(int n, int x, int y, int w, int h);
  void show(int n, ShowMode mode);
  void setTitle(int n, std::string_view titleCp1252);

  // Takes the next event. Blocking: waits for one (the timer counts as one).
  bool poll(Event& e, bool blocking);
  // One step of a wait for the next event, for a caller that has work of
  // its own between two looks (the organ's sounding): returns once an event
  // may be there, the timer is due, another thread woke the loop, or
  // deadlineMs (this system's clock) has come, whichever is first. On the
  // virtual clock it moves the script on by one step (a millisecond of a
  // script's wait, the next command, time up to the timer or the deadline).
  // False when no event can ever come (the script has ended and its close
  // was taken).
  bool waitStep(uint64_t deadlineMs);
  // An idle main-loop pass sleeps here until deadlineMs (this system's
  // clock), an event of the window system, the timer, or a wake from another
  // thread (platform/LoopWake.h), whichever comes first. A wake that came
  // while the pass ran ends the wait at once. On the virtual clock nothing
  // waits: the script's time moves pass by pass.
  void waitForInput(uint64_t deadlineMs);
  // Without waiting: a window event is there for the next pass (the relay
  // bus's refresh gives way to it).
  bool inputWaiting();
  // Called once at the end of every main-loop pass.
  void passCompleted();

  // The one millisecond timer of the main window.
  void startTimer(int ms);
  void stopTimer();
  uint64_t nowMs() const;
  // The same clock in microseconds (the virtual clock's whole milliseconds).
  uint64_t nowUs() const;

  // Modal box with one OK button; returns when it is confirmed. It stands
  // in the middle of the first screenW x screenH pixels of the main window
  // (one of the console's screens), or of the whole window when they are 0.
  // The toolkit's own box holds the calling thread in its loop: it is only
  // for errors found before the console's main window exists, which draws
  // its boxes itself afterwards.
  void messageBox(std::string_view textCp1252, std::string_view captionCp1252, int screenW = 0,
                  int screenH = 0);
  // A line for the headless log (standard error); nothing in a real window.
  void log(std::string_view utf8Line);

  // Shows every window's changed pixels on screen (once per pump step).
  void present();

  // The surface of window n (tests, snapshots).
  Canvas& surface(int n) { return canvas[n]; }
};

}  // namespace platform
