#include "platform/Windows.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <thread>

#include "platform/Clock.h"
#include "platform/LoopWake.h"
#include "platform/SdlBackend.h"
#include "platform/Text.h"

namespace platform {

namespace {
// A blocking poll has no deadline of its own: it waits for the event.
constexpr uint64_t kNoDeadline = ~uint64_t{0};

// Inside a script's wait on the real clock: sleeps until deadlineMs, the
// timer or the wait's end, whichever is first, or until another thread
// wakes the loop (a MIDI message).
void sleepInScriptWait(const ScriptedBackend& s, uint64_t deadlineMs) {
  const uint64_t now = s.now();
  uint64_t until = std::min(deadlineMs, s.waitUntil);
  if (s.timerDeadline >= 0) until = std::min(until, static_cast<uint64_t>(s.timerDeadline));
  if (until <= now) return;
  pollfd wake{loopWakeFd(), POLLIN, 0};
  ::poll(&wake, wake.fd >= 0 ? 1 : 0, static_cast<int>(std::min<uint64_t>(until - now, INT_MAX)));
}
}  // namespace

// ---- scripted backend ----

uint64_t ScriptedBackend::now() const { return realTime ? steadyMs() : virtualMs; }

// Goes in steps of one millisecond so that onTick sees each of them, after the clock has moved.
// Zero or a negative ms does nothing.
void ScriptedBackend::advance(int ms) {
  for (int i = 0; i < ms; ++i) {
    if (realTime) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } else {
      ++virtualMs;
    }
    if (onTick) onTick();
  }
}

// The end is remembered: once feed has returned false, or if there is none, it is not asked again.
bool ScriptedBackend::feedOnce() {
  if (scriptEnded) return false;
  if (!feed || !feed()) scriptEnded = true;
  return !scriptEnded;
}

// ---- window system ----

WindowSystem::~WindowSystem() {
  if (sdl) sdlShutdown(sdl);
}

// On failure kind stays as it was and sdl is null, so the destructor has nothing to shut down.
bool WindowSystem::startSdl(std::string* why, const ScreenSettings& settings) {
  sdl = sdlStart(why, settings);
  if (!sdl) return false;
  kind = Kind::Sdl;
  openLoopWake();
  return true;
}

void WindowSystem::startScripted(bool realTime) {
  kind = Kind::Scripted;
  scripted.realTime = realTime;
  openLoopWake();
}

bool WindowSystem::createWindow(int n, std::string_view titleCp1252, int x, int y, int w, int h,
                                Rgb background) {
  if (n < 0 || n >= kMaxWindows) return false;
  canvas[n].resize(w, h);
  canvas[n].fillRect(0, 0, canvas[n].width(), canvas[n].height(), background);
  title[n] = std::string(titleCp1252);
  this->background[n] = background;
  position[n] = Point{x, y};
  // The size is read back from the canvas so that SDL's surface size agrees with it. If SDL
  // refuses the window, exists stays false, and show and place ignore it.
  if (kind == Kind::Sdl && !sdlCreateWindow(sdl, n, toUtf8(titleCp1252), x, y, canvas[n].width(),
                                            canvas[n].height()))
    return false;
  exists[n] = true;
  return true;
}

void WindowSystem::setSurfaceSize(int n, int w, int h) {
  if (n < 0 || n >= kMaxWindows) return;
  if (canvas[n].valid() && canvas[n].width() == w && canvas[n].height() == h) return;
  canvas[n].resize(w, h);
  if (kind == Kind::Sdl && exists[n]) sdlSurfaceResized(sdl, n, canvas[n].width(), canvas[n].height());
}

void WindowSystem::place(int n, int x, int y, int w, int h) {
  if (n < 0 || n >= kMaxWindows || !exists[n]) return;
  // An unchanged size keeps the drawing; a new one starts again from the window's background
  // colour.
  if (!canvas[n].valid() || canvas[n].width() != w || canvas[n].height() != h) {
    canvas[n].resize(w, h);
    canvas[n].fillRect(0, 0, canvas[n].width(), canvas[n].height(), background[n]);
  }
  position[n] = Point{x, y};
  if (kind == Kind::Sdl) sdlPlace(sdl, n, x, y, canvas[n].width(), canvas[n].height());
}

void WindowSystem::show(int n, ShowMode mode) {
  if (n < 0 || n >= kMaxWindows || !exists[n]) return;
  visible[n] = mode != ShowMode::Hidden;
  if (kind == Kind::Sdl) sdlShow(sdl, n, mode);
}

void WindowSystem::setTitle(int n, std::string_view titleCp1252) {
  if (n < 0 || n >= kMaxWindows) return;
  title[n] = std::string(titleCp1252);
  if (kind == Kind::Sdl && exists[n]) sdlSetTitle(sdl, n, toUtf8(titleCp1252));
}

bool WindowSystem::poll(Event& e, bool blocking) {
  if (kind == Kind::Sdl) return sdlPoll(sdl, e, blocking);

  ScriptedBackend& s = scripted;
  for (;;) {
    if (!s.ready.empty()) {
      e = s.ready.front();
      s.ready.pop_front();
      s.eventThisPass = true;
      return true;
    }
    if (s.timerDue()) {
      e = Event{EventType::Timer, 0, 0, 0, 0};
      return true;
    }
    if (!blocking || !waitStep(kNoDeadline)) return false;
  }
}

bool WindowSystem::waitStep(uint64_t deadlineMs) {
  if (kind == Kind::Sdl) {
    sdlWaitForInput(sdl, deadlineMs);
    takeLoopWake();
    return true;
  }
  ScriptedBackend& s = scripted;
  if (!s.ready.empty() || s.timerDue()) return true;
  // Virtual time moves to the timer or to the caller's deadline, whichever
  // is first, and by at least a millisecond.
  auto advanceTowards = [&](int64_t until) {
    const uint64_t now = s.now();
    const uint64_t limit = std::min(static_cast<uint64_t>(std::max<int64_t>(until, 0)), deadlineMs);
    s.advance(static_cast<int>(std::clamp<uint64_t>(limit > now ? limit - now : 0, 1, INT_MAX)));
  };
  if (s.waitRemaining > 0) {
    --s.waitRemaining;
    s.advance(1);
    return true;
  }
  // The script's wait on the real clock: sleep until the caller's deadline,
  // the timer or the wait's end, and wake at once for another thread (a
  // MIDI message), as the main loop's own wait does.
  if (s.realTime && s.waitUntil > s.now()) {
    sleepInScriptWait(s, deadlineMs);
    takeLoopWake();
    return true;
  }
  // The release of a touch comes after one pass; a running delay ends first.
  if (!s.afterPass.empty()) {
    if (s.timerDeadline >= 0) {
      advanceTowards(s.timerDeadline);
      return true;
    }
    s.ready.insert(s.ready.end(), s.afterPass.begin(), s.afterPass.end());
    s.afterPass.clear();
    return true;
  }
  if (s.feedOnce()) return true;
  // The script has ended: the main window is closed, even inside a wait.
  if (!s.closeSent) {
    s.closeSent = true;
    s.ready.push_back(Event{EventType::Close, 0, 0, 0, 0});
    return true;
  }
  if (s.timerDeadline >= 0) {
    advanceTowards(s.timerDeadline);
    return true;
  }
  return false;
}

void WindowSystem::waitForInput(uint64_t deadlineMs) {
  if (kind == Kind::Sdl) {
    sdlWaitForInput(sdl, deadlineMs);
    takeLoopWake();
    return;
  }
  ScriptedBackend& s = scripted;
  if (!s.realTime) return;
  // A console without a window on real devices (--headless --real-time)
  // sleeps the same way, inside the script's waits; between two commands
  // the script goes straight on.
  if (s.ready.empty() && s.afterPass.empty() && s.waitUntil > s.now()) sleepInScriptWait(s, deadlineMs);
  takeLoopWake();
}

// Scripted events still in afterPass do not count until they are moved to ready.
bool WindowSystem::inputWaiting() {
  if (kind == Kind::Sdl) return sdlInputWaiting(sdl);
  return !scripted.ready.empty();
}

// Call once at the end of each main-loop pass; for a script this is what makes time and commands
// progress. A waitRemaining of 50 lasts 50 passes, one millisecond each.
void WindowSystem::passCompleted() {
  if (kind == Kind::Sdl) {
    sdlPassCompleted(sdl);
    return;
  }
  ScriptedBackend& s = scripted;
  // Cleared before the early returns, so an event taken during a wait does not count as activity
  // in a later pass. Timer events do not set this flag.
  bool had = s.eventThisPass;
  s.eventThisPass = false;
  if (s.waitRemaining > 0) {
    --s.waitRemaining;
    s.advance(1);
    return;
  }
  // The script's wait in real time: the loop's own wait sleeps through it.
  if (s.realTime && s.waitUntil > s.now()) return;
  if (!s.afterPass.empty()) {
    s.ready.insert(s.ready.end(), s.afterPass.begin(), s.afterPass.end());
    s.afterPass.clear();
    s.idlePasses = 0;
    return;
  }
  if (had || !s.ready.empty()) {
    s.idlePasses = 0;
    return;
  }
  // Nothing waited at the end of this pass: after one more such pass the
  // script gives its next command.
  if (++s.idlePasses < 2) return;
  s.idlePasses = 0;
  // closeSent is shared with poll, so the end of the script queues a single Close whichever of
  // them meets it first.
  if (!s.feedOnce() && !s.closeSent) {
    s.closeSent = true;
    s.ready.push_back(Event{EventType::Close, 0, 0, 0, 0});
  }
}

// Replaces any deadline already running. A negative ms counts as 0, so the timer is due at once.
void WindowSystem::startTimer(int ms) {
  if (kind == Kind::Sdl) {
    sdlStartTimer(sdl, ms);
    return;
  }
  scripted.timerDeadline = static_cast<int64_t>(scripted.now()) + (ms > 0 ? ms : 0);
}

void WindowSystem::stopTimer() {
  if (kind == Kind::Sdl) {
    sdlStopTimer(sdl);
    return;
  }
  scripted.timerDeadline = -1;
}

uint64_t WindowSystem::nowMs() const {
  if (kind == Kind::Sdl) return steadyMs();
  return scripted.now();
}

uint64_t WindowSystem::nowUs() const {
  // Virtual time has whole milliseconds only: 12 gives 12000.
  if (kind == Kind::Scripted && !scripted.realTime) return scripted.virtualMs * 1000;
  return steadyUs();
}

void WindowSystem::messageBox(std::string_view textCp1252, std::string_view captionCp1252, int screenW,
                              int screenH) {
  if (kind == Kind::Sdl) {
    // The box blocks until it is dismissed, so what has been drawn so far is put on screen first.
    present();
    sdlMessageBox(sdl, toUtf8(textCp1252), toUtf8(captionCp1252), screenW, screenH);
    return;
  }
  std::string line = "MESSAGEBOX " + toUtf8(captionCp1252) + " | " + toUtf8(textCp1252) + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

void WindowSystem::log(std::string_view utf8Line) {
  // Log lines are for scripted runs; with SDL they are dropped.
  if (kind == Kind::Sdl) return;
  std::string line(utf8Line);
  line += '\n';
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

void WindowSystem::present() {
  if (kind == Kind::Sdl) {
    sdlPresent(sdl, *this);
    return;
  }
  // There is no screen to update, but the damage is cleared as if it had been shown, so it does
  // not pile up from pass to pass.
  for (Canvas& c : canvas) c.damage.clear();
}

}  // namespace platform
