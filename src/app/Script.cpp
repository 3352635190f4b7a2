/*
 * Turns the text of a script into window events and service calls. loadScript fills a command
 * list, runScriptPreamble consumes its leading device and port lines, and feedNext, installed by
 * attachScript as the scripted backend's feed, runs one further command per call. Window commands
 * are built into execute and push events onto the backend's queues; other first words go to
 * handlers added by registerScriptCommand. attachScript must come before any command runs,
 * preamble included, because execute reads the window system before it looks at the word.
 */
#include "app/Script.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "gfx/Display.h"
#include "platform/Windows.h"

namespace {

std::vector<ScriptCommand> gCommands;
// Shared by runScriptPreamble and feedNext, so a command run in the preamble is not run again.
size_t gNext = 0;
std::string gBaseDir;
platform::WindowSystem* gWs = nullptr;
Display* gDisp = nullptr;

// Built on first use, so a handler can be registered whatever the order of static initialisation.
std::map<std::string, ScriptHandler>& handlers() {
  static std::map<std::string, ScriptHandler> h;
  return h;
}

// The whole word must be a number: "12x" and "" are refused and leave v as it was.
bool toInt(const std::string& s, int& v, int base = 10) {
  char* end = nullptr;
  long x = std::strtol(s.c_str(), &end, base);
  if (end == s.c_str() || *end != '\0') return false;
  v = static_cast<int>(x);
  return true;
}

// Logical units to surface pixels, rounding up so that the window
// procedure's conversion back gives the same logical point.
int pixelX(int x) {
  const Display& d = *gDisp;
  // With 1000 pixels for 640 logical units on one screen, 3 gives 4.69, hence 5, which truncates
  // back to 3 (3.2); 4 would fall back to 2. Negative values need no added term, since integer
  // division already truncates them upwards.
  long long num = static_cast<long long>(x) * d.pixelWidth;
  long long den = static_cast<long long>(d.logicalWidth) * d.screens;
  return static_cast<int>(num >= 0 ? (num + den - 1) / den : num / den);
}
int pixelY(int y) {
  const Display& d = *gDisp;
  long long num = static_cast<long long>(y) * d.pixelHeight;
  long long den = d.logicalHeight;
  return static_cast<int>(num >= 0 ? (num + den - 1) / den : num / den);
}

// The character message a key-down brings with it, or 0.
int characterOf(int vk) {
  // Letters come out in lower case: key 65 gives character 97.
  if (vk >= 'A' && vk <= 'Z') return vk - 'A' + 'a';
  if ((vk >= '0' && vk <= '9') || vk == kKeySpace || vk == kKeyEnter || vk == kKeyEsc ||
      vk == kKeyBackspace || vk == kKeyTab)
    return vk;
  return 0;
}

void bad(const ScriptCommand& c) {
  std::fprintf(stderr, "script, ligne %d : commande incomprise : %s\n", c.line,
               c.words.empty() ? "" : c.words[0].c_str());
}

// Relative paths start from the folder given to loadScript. main passes the launch folder, because
// -C has changed the current one by then.
std::string resolve(const std::string& p) {
  if (p.empty() || p[0] == '/') return p;
  return gBaseDir + "/" + p;
}

using platform::Event;
using platform::EventType;

// Words are x, y and an optional window, 0 by default. With both set, the release goes to
// afterPass instead of directly behind the press; otherwise only the type in down is sent and up
// is ignored.
bool pointer(const ScriptCommand& c, EventType down, EventType up, bool both) {
  int x, y, w = 0;
  if (c.words.size() < 3 || !toInt(c.words[1], x) || !toInt(c.words[2], y)) return false;
  if (c.words.size() > 3 && !toInt(c.words[3], w)) return false;
  if (w < 0 || w >= platform::kMaxWindows) return false;
  auto& s = gWs->scripted;
  Event e{down, w, pixelX(x), pixelY(y), 0};
  if (both) {
    s.ready.push_back(e);
    e.type = up;
    s.afterPass.push_back(e);
  } else {
    s.ready.push_back(e);
  }
  return true;
}

// Runs one command; false when the words are wrong.
bool execute(const ScriptCommand& c) {
  const std::string& k = c.words[0];
  auto& s = gWs->scripted;
  int v;
  if (k == "touch") return pointer(c, EventType::LeftDown, EventType::LeftUp, true);
  if (k == "down") return pointer(c, EventType::LeftDown, EventType::LeftDown, false);
  if (k == "up") return pointer(c, EventType::LeftUp, EventType::LeftUp, false);
  if (k == "rtouch") {
    // No window word is accepted here, so a right press goes to window 0.
    if (c.words.size() != 3) return false;
    return pointer(c, EventType::RightDown, EventType::RightUp, true);
  }
  if (k == "wheel") {
    if (c.words.size() != 2 || !toInt(c.words[1], v)) return false;
    s.ready.push_back(Event{EventType::Wheel, 0, pixelX(gDisp->pointerX), pixelY(gDisp->pointerY), v});
    return true;
  }
  if (k == "key") {
    if (c.words.size() != 2 || !toInt(c.words[1], v)) return false;
    s.ready.push_back(Event{EventType::KeyDown, 0, 0, 0, v});
    if (int ch = characterOf(v)) s.ready.push_back(Event{EventType::Char, 0, 0, 0, ch});
    return true;
  }
  if (k == "char") {
    if (c.words.size() != 2 || !toInt(c.words[1], v)) return false;
    // Keeps the low byte, so -23 and 233 send the same character.
    s.ready.push_back(Event{EventType::Char, 0, 0, 0, v & 0xFF});
    return true;
  }
  if (k == "close") {
    if (c.words.size() != 2 || !toInt(c.words[1], v) || v < 0 || v >= platform::kMaxWindows) return false;
    s.ready.push_back(Event{EventType::Close, v, 0, 0, 0});
    return true;
  }
  if (k == "wait") {
    if (c.words.size() != 2 || !toInt(c.words[1], v) || v < 0) return false;
    // In real time a wait sets a deadline, replacing an earlier one. Otherwise waits add up,
    // summed in 64 bits and capped so that the count cannot wrap negative.
    if (s.realTime) s.waitUntil = s.now() + static_cast<uint64_t>(v);
    else s.waitRemaining = static_cast<int>(std::min<int64_t>(int64_t{s.waitRemaining} + v, INT32_MAX));
    return true;
  }
  if (k == "snapshot") {
    if (c.words.size() != 3 || !toInt(c.words[1], v) || v < 0 || v >= platform::kMaxWindows) return false;
    std::string path = resolve(c.words[2]);
    // A failed snapshot has its own message and still counts as understood, so bad is not called
    // as well.
    if (!gWs->canvas[v].valid() || !gWs->canvas[v].writePng(path))
      std::fprintf(stderr, "script, ligne %d : instantané impossible : %s\n", c.line, path.c_str());
    return true;
  }
  if (k == "quit") {
    s.ready.push_back(Event{EventType::Close, 0, 0, 0, 0});
    return true;
  }
  // Looked up last: a handler registered under a built-in name such as "touch" is not reached.
  auto h = handlers().find(k);
  if (h != handlers().end()) return h->second(c);
  return false;
}

bool feedNext() {
  if (gNext >= gCommands.size()) return false;
  // The index moves on before the command runs, so a handler that waits for input and calls back
  // here gets the following command, not itself again. A wrong command still returns true; false
  // means the script is exhausted.
  const ScriptCommand& c = gCommands[gNext++];
  if (!execute(c)) bad(c);
  return true;
}

bool isPreamble(const std::string& k) {
  return k == "midi-in-devices" || k == "midi-out-devices" || k == "port-status" || k == "port-refuse";
}

}  // namespace

void registerScriptCommand(const std::string& name, ScriptHandler handler) {
  handlers()[name] = std::move(handler);
}

bool parseScriptLine(const std::string& text, ScriptCommand& out) {
  std::string line = text;
  // The comment mark cuts even inside a word, so no path or device name can contain '#'.
  size_t hash = line.find('#');
  if (hash != std::string::npos) line.erase(hash);
  std::istringstream in(line);
  out.words.clear();
  std::string w;
  while (in >> w) out.words.push_back(w);
  // Device lists keep their blanks: the rest of the line after the keyword.
  if (!out.words.empty() && (out.words[0] == "midi-in-devices" || out.words[0] == "midi-out-devices")) {
    size_t at = line.find(out.words[0]) + out.words[0].size();
    std::string rest = line.substr(at);
    size_t b = rest.find_first_not_of(" \t");
    rest = b == std::string::npos ? "" : rest.substr(b);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r')) rest.pop_back();
    // Exactly two words result: "midi-in-devices A B;C" gives the keyword and "A B;C", and a bare
    // keyword gets an empty second word.
    out.words.resize(1);
    out.words.push_back(rest);
  }
  return !out.words.empty();
}

bool loadScript(const std::string& path, const std::string& baseDir) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "script introuvable : %s : %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  // A script replaces the one read before it.
  gBaseDir = baseDir;
  gCommands.clear();
  gNext = 0;
  std::string text;
  int n = 0;
  while (std::getline(in, text)) {
    // Blank and comment lines count too, so messages carry the file's own line numbers.
    ++n;
    ScriptCommand c;
    c.line = n;
    // Only lines with at least one word are kept; execute and isPreamble rely on that when they
    // read words[0].
    if (parseScriptLine(text, c)) gCommands.push_back(std::move(c));
  }
  return true;
}

void runScriptPreamble() {
  // The first other command ends the preamble; a device list further down runs in its turn through
  // feedNext.
  while (gNext < gCommands.size() && isPreamble(gCommands[gNext].words[0])) {
    const ScriptCommand& c = gCommands[gNext++];
    if (!execute(c)) bad(c);
  }
}

// Only the addresses are kept, so both objects must outlive the script.
void attachScript(platform::WindowSystem& ws, Display& display) {
  gWs = &ws;
  gDisp = &display;
  ws.scripted.feed = feedNext;
}
