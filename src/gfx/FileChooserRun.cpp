// The chooser's modal loop, and the scripted answers of headless runs.
// While the chooser is open it takes every window message itself: touches in
// the main window act on it, keys type into it, and the console's own steps
// (stop panel, combination wheel, typed commands) wait until it closes, as
// they would behind a desktop dialog.
#include <cstring>
#include <deque>
#include <filesystem>
#include <system_error>

#include "gfx/Display.h"
#include "gfx/FileChooser.h"
#include "platform/Files.h"
#include "platform/Windows.h"

namespace fs = std::filesystem;
using platform::Event;
using platform::EventType;

namespace {

struct ChooserAnswer {
  bool cancel = false;
  std::string path;
};

std::deque<ChooserAnswer> gAnswers;
bool gChooserOpen = false;

// Typed keys that reached the key ring while the chooser had the keyboard
// were the chooser's, not console commands.
void dropTypedKeys(Display& d) {
  while (!d.keyBuffer.isEmpty()) d.keyBuffer.get();
}

// A scripted answer stands for what the organist would have picked: a path
// in a folder that exists, short enough for the destination.
ChooserAction resolveAnswer(Display& d, const ChooserAnswer& a, bool saving, std::string& path) {
  if (a.cancel) return ChooserAction::Cancelled;
  if (a.path.empty()) return saving ? ChooserAction::EmptyName : ChooserAction::Cancelled;
  fs::path p(a.path);
  if (p.is_relative()) p = fs::path(platform::currentFolder()) / p;
  p = p.lexically_normal();
  std::string full = p.string();
  if (static_cast<int>(full.size()) >= kChooserPathSize) {
    d.ws->log("CHOOSER refused, path too long: " + full);
    return ChooserAction::Cancelled;
  }
  std::error_code ec;
  if (!fs::is_directory(p.parent_path(), ec) || p.filename().empty() || fs::is_directory(p, ec)) {
    d.ws->log("CHOOSER refused, no such folder or not a file: " + full);
    return ChooserAction::Cancelled;
  }
  path = full;
  return ChooserAction::Chosen;
}

ChooserAction runDrawn(Display& d, const char* filters, bool saving, std::string& path) {
  FileChooser c;
  c.open(saving, filters, platform::currentFolder());
  dropTypedKeys(d);
  // The chooser is drawn on the main window: no secondary window (the
  // monitor, the keyboards) may hide a file or take a touch meant for it.
  bool hidden[kWindowCount] = {};
  for (int n = 1; n < kWindowCount; ++n) {
    if (!d.window[n] || !d.ws->visible[n]) continue;
    hidden[n] = true;
    d.showWindow(static_cast<WindowId>(n), platform::ShowMode::Hidden);
  }
  c.draw(d);
  gChooserOpen = true;
  ChooserAction a = ChooserAction::None;
  while (a == ChooserAction::None) {
    if (!gAnswers.empty()) {
      a = resolveAnswer(d, gAnswers.front(), saving, path);
      gAnswers.pop_front();
      break;
    }
    Event e;
    // The quit message (the desktop session ends) closes the chooser too.
    if (!d.waitEvent(e)) {
      a = ChooserAction::Cancelled;
      break;
    }
    d.dispatch(e);
    bool redraw = false;
    switch (e.type) {
      case EventType::LeftDown:
        if (d.leftPress == 1) {
          d.leftPress = 0;
          if (e.window == 0) {
            a = c.press(d.press());
            redraw = true;
          }
        }
        break;
      case EventType::RightDown:
        d.rightPress = 0;  // no stop-learning prompt behind a modal chooser
        break;
      case EventType::Wheel:
        if (e.window == 0) {
          c.scroll(d.wheelDelta > 0 ? -1 : 1);
          if (gWindowHooks.wheelTaken) gWindowHooks.wheelTaken(gWindowHooks.context);
          redraw = true;
        }
        break;
      case EventType::KeyDown:
      case EventType::Char:
        a = c.key(e);
        dropTypedKeys(d);
        redraw = true;
        break;
      default:
        break;
    }
    if (a == ChooserAction::Chosen) path = c.chosenPath();
    if (a == ChooserAction::None && redraw) c.draw(d);
  }
  gChooserOpen = false;
  for (int n = 1; n < kWindowCount; ++n)
    if (hidden[n]) d.showWindow(static_cast<WindowId>(n), platform::ShowMode::Normal);
  // The character that follows a closing key (Enter, Esc) belongs to the
  // chooser as well: Esc must not reach the console as a command to end.
  while (d.pumpMessage(false)) {
  }
  dropTypedKeys(d);
  return a;
}

int runChooser(Display& d, char* dest, const char* filters, bool saving) {
  if (!dest) return kChooserCancelled;
  const WindowId savedWindow = d.currentWindow;
  std::string path;
  ChooserAction a;
  if (!gAnswers.empty()) {
    a = resolveAnswer(d, gAnswers.front(), saving, path);
    gAnswers.pop_front();
  } else {
    a = runDrawn(d, filters, saving, path);
  }
  d.currentWindow = savedWindow;
  // The panel under the chooser comes back whole at the next pass.
  d.panelRedraw = kRedrawFull;
  const char* mode = saving ? "save" : "open";
  switch (a) {
    case ChooserAction::Chosen: {
      std::memcpy(dest, path.c_str(), path.size() + 1);
      // As the desktop dialogs do, the current folder follows the choice.
      std::string folder = fs::path(path).parent_path().string();
      if (!folder.empty() && !platform::enterFolder(folder)) d.ws->log("CHOOSER cannot enter " + folder);
      d.ws->log(std::string("CHOOSER ") + mode + " " + path);
      return kChooserChosen;
    }
    case ChooserAction::EmptyName:
      dest[0] = '\0';
      if (d.keyAvailable()) d.readKey();
      d.ws->log(std::string("CHOOSER ") + mode + " empty name");
      return kChooserEmptyName;
    default:
      d.ws->log(std::string("CHOOSER ") + mode + " cancelled");
      return kChooserCancelled;
  }
}

// Wakes a chooser that waits for the next message, so that it takes the
// answer now rather than after the script's next event.
void wakeOpenChooser(Display& d) {
  if (!gChooserOpen || !d.ws) return;
  if (d.ws->kind != platform::WindowSystem::Kind::Scripted) return;
  d.ws->scripted.ready.push_back(Event{EventType::None, 0, 0, 0, 0});
}

}  // namespace

int chooseOpenFile(Display& d, char* dest, const char* filters) { return runChooser(d, dest, filters, false); }

int chooseSaveFile(Display& d, char* dest, const char* filters) { return runChooser(d, dest, filters, true); }

void queueChooserAnswer(Display& d, const std::string& path) {
  gAnswers.push_back(ChooserAnswer{false, path});
  wakeOpenChooser(d);
}

void queueChooserCancel(Display& d) {
  gAnswers.push_back(ChooserAnswer{true, {}});
  wakeOpenChooser(d);
}
