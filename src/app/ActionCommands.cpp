// The script runner's door into the organ: "action NAME ARG…" calls one
// organ action by name, as a touch, the console board or the remote would.
// The runner is one more producer of requests: each command is read here
// into a request and posted in the script's own ring, which the engine
// drains in its turn, inside a wait (a button's flash) as on the idle panel.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/ActionCommands.h"
#include "app/Script.h"
#include "organ/Actions.h"
#include "organ/Engine.h"
#include "organ/Organ.h"

namespace {

// The engine the script's requests go to (set by the wiring).
Engine* gScriptEngine = nullptr;

bool toInt(const std::string& w, int& v) {
  char* end = nullptr;
  const long n = std::strtol(w.c_str(), &end, 10);
  if (end == w.c_str() || *end != '\0' || n < -1000000 || n > 1000000) return false;
  v = static_cast<int>(n);
  return true;
}

// "on"/"off", "down"/"up" and the like: which of the two words it is.
bool either(const std::string& w, const char* yes, const char* no, bool& v) {
  if (w == yes) return v = true, true;
  if (w == no) return v = false, true;
  return false;
}

// Words after the name: exactly n of them.
bool args(const ScriptCommand& c, size_t n) { return c.words.size() == n + 2; }

Request made(RequestKind kind, int a = 0, int b = 0, int c = 0) {
  Request q;
  q.kind = kind;
  q.a = a;
  q.b = b;
  q.c = c;
  return q;
}

// One "action" command as its request; false when its words are wrong.
bool readAction(const ScriptCommand& c, Request& q) {
  const std::string& a = c.words[1];
  int n = 0, m = 0;
  bool yes = false;
  if (a == "stop" && args(c, 2) && toInt(c.words[2], n) && either(c.words[3], "on", "off", yes)) {
    q = made(RequestKind::SetStop, n, yes);
  } else if (a == "cancel-all" && args(c, 0)) {
    q = made(RequestKind::GeneralCancel);
  } else if (a == "cancel-block" && args(c, 1) && toInt(c.words[2], n)) {
    q = made(RequestKind::CancelBlock, n);
  } else if (a == "recall" && args(c, 1) && toInt(c.words[2], n)) {
    q = made(RequestKind::Recall, n);
  } else if (a == "select" && args(c, 1) && toInt(c.words[2], n)) {
    q = made(RequestKind::Select, n);
  } else if (a == "store" && (args(c, 0) || (args(c, 1) && toInt(c.words[2], n)))) {
    q = made(RequestKind::Store, args(c, 0) ? -1 : n);
  } else if ((a == "next" || a == "previous") && args(c, 0)) {
    q = made(RequestKind::Step, a == "next" ? 1 : -1);
  } else if (a == "copy" && args(c, 0)) {
    q = made(RequestKind::Copy);
  } else if (a == "paste" && args(c, 0)) {
    q = made(RequestKind::Paste);
  } else if (a == "name" && c.words.size() >= 2) {
    std::string name;
    for (size_t i = 2; i < c.words.size(); ++i) name += (i > 2 ? " " : "") + c.words[i];
    q = made(RequestKind::SetName);
    setRequestText(q, name.c_str(), static_cast<int>(name.size()));
  } else if (a == "key" && args(c, 3) && toInt(c.words[2], n) && toInt(c.words[3], m) &&
             either(c.words[4], "down", "up", yes)) {
    q = made(RequestKind::Key, n, m, yes);
  } else if (a == "expression" && args(c, 1) && toInt(c.words[2], n)) {
    q = made(RequestKind::Expression, n);
  } else if (a == "tacet" && args(c, 0)) {
    q = made(RequestKind::Tacet);
  } else if (a == "transpose" && args(c, 1)) {
    if (either(c.words[2], "up", "down", yes)) q = made(RequestKind::TransposeStep, yes ? 1 : -1);
    else if (toInt(c.words[2], n)) q = made(RequestKind::SetTransposition, n);
    else return false;
  } else if (a == "envoi" && args(c, 1) && either(c.words[2], "on", "off", yes)) {
    q = made(RequestKind::Envoi, yes);
  } else if (a == "sensitif" && args(c, 0)) {
    q = made(RequestKind::Sensitif);
  } else if (a == "program" && args(c, 1) && either(c.words[2], "up", "down", yes)) {
    q = made(RequestKind::ProgramStep, yes ? 1 : -1);
  } else if (a == "note-on-mode" && args(c, 1) && either(c.words[2], "inverse", "normal", yes)) {
    q = made(RequestKind::NoteOnMode, yes);
  } else if (a == "extension" && args(c, 2) && toInt(c.words[2], n) && toInt(c.words[3], m)) {
    q = made(RequestKind::Extension, n, m);
  } else if (a == "tbox" && args(c, 1) && toInt(c.words[2], n)) {
    q = made(RequestKind::TBox, n);
  } else {
    return false;
  }
  return true;
}

// "record start|stop", "replay PATH|pause|resume|restart|stop|tempo N".
bool readReplay(const ScriptCommand& c, Request& q) {
  const std::string& what = c.words[1];
  if (c.words[0] == "record") {
    if (c.words.size() != 2 || (what != "start" && what != "stop")) return false;
    q = made(what == "start" ? RequestKind::RecordStart : RequestKind::RecordStop);
    return true;
  }
  if (c.words.size() == 3 && what == "tempo") {
    char* end = nullptr;
    const long percent = std::strtol(c.words[2].c_str(), &end, 10);
    if (end == c.words[2].c_str() || *end != '\0') return false;
    q = made(RequestKind::ReplayTempo, static_cast<int>(percent < 0 ? 0 : percent > 1000 ? 1000 : percent));
    return true;
  }
  if (c.words.size() != 2) return false;
  if (what == "pause") q = made(RequestKind::ReplayPause);
  else if (what == "resume") q = made(RequestKind::ReplayResume);
  else if (what == "restart") q = made(RequestKind::ReplayRestart);
  else if (what == "stop") q = made(RequestKind::ReplayStop);
  else {
    if (what.size() >= sizeof q.text) return false;
    q = made(RequestKind::ReplayPlay);
    setRequestText(q, what.c_str(), static_cast<int>(what.size()));
  }
  return true;
}

// The command read and posted; one the runner cannot read is reported in
// its turn, after what was posted before it.
void post(const ScriptCommand& c) {
  Request q;
  const bool read = c.words[0] == "action" ? readAction(c, q) : readReplay(c, q);
  if (!read) {
    std::string line;
    for (const std::string& w : c.words) line += (line.empty() ? "" : " ") + w;
    q = made(RequestKind::NotUnderstood);
    setRequestText(q, line.c_str(), static_cast<int>(line.size()));
  }
  q.line = c.line;
  if (!gScriptEngine || !postRequest(*gScriptEngine, kFromScript, q))
    std::fprintf(stderr, "script, line %d: %s dropped: the console is busy\n", c.line, c.words[0].c_str());
}

}  // namespace

void registerActionScriptCommands(Engine& engine) {
  gScriptEngine = &engine;
  // "action NAME ARG…", "record …" and "replay …": posted in the script's
  // ring, so they fall in the engine's order.
  for (const char* name : {"action", "record", "replay"}) {
    registerScriptCommand(name, [](const ScriptCommand& c) {
      if (c.words.size() < 2) return false;
      post(c);
      return true;
    });
  }
}

void reportScriptRequest(const Request& q, int result) {
  if (q.kind == RequestKind::NotUnderstood) {
    const std::string line(q.text, strnlen(q.text, sizeof q.text));
    std::fprintf(stderr, "script, line %d: %s not understood: %s\n", q.line, line.substr(0, line.find(' ')).c_str(),
                 line.c_str());
    return;
  }
  const char* why = result == kActionNoSuchStop   ? "the organ has no stop of that number"
                    : result == kActionOutOfRange ? "out of range for this organ"
                                                  : nullptr;
  if (!why) return;
  // The action's name as the script wrote it.
  static constexpr struct {
    RequestKind kind;
    const char* name;
  } kNames[] = {{RequestKind::SetStop, "stop"},       {RequestKind::CancelBlock, "cancel-block"},
                {RequestKind::Recall, "recall"},      {RequestKind::Select, "select"},
                {RequestKind::Store, "store"},        {RequestKind::Key, "key"},
                {RequestKind::Expression, "expression"}, {RequestKind::Extension, "extension"},
                {RequestKind::TBox, "tbox"}};
  const char* name = "?";
  for (const auto& n : kNames)
    if (n.kind == q.kind) name = n.name;
  std::fprintf(stderr, "script, line %d: action %s: %s\n", q.line, name, why);
}
