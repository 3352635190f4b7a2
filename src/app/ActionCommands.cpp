// The script runner's door into the organ: "action NAME ARG…" calls one
// organ action by name, as a touch, the console board or the remote would.
// A command can arrive while a handler waits (a button's flash), so the
// action is queued and run by the main loop at its next pass, where every
// action runs.
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

#include "app/ActionCommands.h"
#include "app/Script.h"
#include "organ/Actions.h"
#include "organ/Organ.h"

namespace {

std::deque<ScriptCommand> gQueued;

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

void refused(const ScriptCommand& c, const char* why) {
  std::fprintf(stderr, "script, line %d: action %s: %s\n", c.line, c.words[1].c_str(), why);
}

void report(const ScriptCommand& c, ActionResult r) {
  if (r == kActionNoSuchStop) refused(c, "the organ has no stop of that number");
  if (r == kActionOutOfRange) refused(c, "out of range for this organ");
}

// Words after the name: exactly n of them.
bool args(const ScriptCommand& c, size_t n) { return c.words.size() == n + 2; }

// Runs one queued action command; false when its words are wrong.
bool run(Organ& o, const ScriptCommand& c) {
  const std::string& a = c.words[1];
  int n = 0, m = 0;
  bool yes = false;
  if (a == "stop" && args(c, 2) && toInt(c.words[2], n) && either(c.words[3], "on", "off", yes)) {
    report(c, actionSetStop(o, n, yes));
  } else if (a == "cancel-all" && args(c, 0)) {
    actionGeneralCancel(o);
  } else if (a == "cancel-block" && args(c, 1) && toInt(c.words[2], n)) {
    if (n < 0 || n >= o.blockCount) report(c, kActionOutOfRange);
    else actionCancelBlock(o, n);
  } else if (a == "recall" && args(c, 1) && toInt(c.words[2], n)) {
    report(c, actionRecall(o, n));
  } else if (a == "select" && args(c, 1) && toInt(c.words[2], n)) {
    report(c, actionSelect(o, n));
  } else if (a == "store" && (args(c, 0) || (args(c, 1) && toInt(c.words[2], n)))) {
    report(c, actionStore(o, args(c, 0) ? -1 : n));
  } else if ((a == "next" || a == "previous") && args(c, 0)) {
    actionStep(o, a == "next" ? 1 : -1);
  } else if (a == "copy" && args(c, 0)) {
    actionCopy(o);
  } else if (a == "paste" && args(c, 0)) {
    actionPaste(o);
  } else if (a == "name" && c.words.size() >= 2) {
    std::string name;
    for (size_t i = 2; i < c.words.size(); ++i) name += (i > 2 ? " " : "") + c.words[i];
    actionSetName(o, name.c_str());
  } else if (a == "key" && args(c, 3) && toInt(c.words[2], n) && toInt(c.words[3], m) &&
             either(c.words[4], "down", "up", yes)) {
    if (!actionKey(o, n, m, yes)) report(c, kActionOutOfRange);
  } else if (a == "expression" && args(c, 1) && toInt(c.words[2], n)) {
    report(c, actionExpression(o, n));
  } else if (a == "tacet" && args(c, 0)) {
    actionTacet(o);
  } else if (a == "transpose" && args(c, 1)) {
    if (either(c.words[2], "up", "down", yes)) actionTransposeStep(o, yes ? 1 : -1);
    else if (toInt(c.words[2], n)) actionSetTransposition(o, n);
    else return false;
  } else if (a == "envoi" && args(c, 1) && either(c.words[2], "on", "off", yes)) {
    actionEnvoi(o, yes);
  } else if (a == "sensitif" && args(c, 0)) {
    actionSensitif(o);
  } else if (a == "program" && args(c, 1) && either(c.words[2], "up", "down", yes)) {
    actionProgramStep(o, yes ? 1 : -1);
  } else if (a == "note-on-mode" && args(c, 1) && either(c.words[2], "inverse", "normal", yes)) {
    actionNoteOnMode(o, yes);
  } else if ((a == "extension" && args(c, 2) && toInt(c.words[2], n) && toInt(c.words[3], m)) ||
             (a == "tbox" && args(c, 1) && toInt(c.words[2], n))) {
    int block = 0, index = 0;
    Stop* s = stopByNumber(o, n, &block, &index);
    if (!s) report(c, kActionNoSuchStop);
    else if (a == "tbox") actionToggleTBox(o, block, index);
    else if (m < 1 || m > s->extCount) report(c, kActionOutOfRange);
    else actionToggleExtension(o, *s, m);
  } else {
    return false;
  }
  return true;
}

}  // namespace

void registerActionScriptCommands() {
  registerScriptCommand("action", [](const ScriptCommand& c) {
    if (c.words.size() < 2) return false;
    gQueued.push_back(c);
    return true;
  });
  // "record start|stop", "replay PATH|pause|resume|stop|restart|tempo N":
  // queued like the actions, so they fall in the main loop's order.
  for (const char* name : {"record", "replay"}) {
    registerScriptCommand(name, [](const ScriptCommand& c) {
      if (c.words.size() < 2) return false;
      gQueued.push_back(c);
      return true;
    });
  }
}

bool scriptActionsWaiting() { return !gQueued.empty(); }

void runScriptActions(Organ& organ) {
  while (!gQueued.empty()) {
    const ScriptCommand c = std::move(gQueued.front());
    gQueued.pop_front();
    const bool understood = c.words[0] == "action" ? run(organ, c) : runReplayCommand(organ, c);
    if (!understood) {
      std::string line;
      for (const std::string& w : c.words) line += (line.empty() ? "" : " ") + w;
      std::fprintf(stderr, "script, line %d: %s not understood: %s\n", c.line, c.words[0].c_str(), line.c_str());
    }
  }
}
