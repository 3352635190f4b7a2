// The script runner's door into the performance recorder and the replay:
// "record start", "record stop" (the file's path on standard error as
// "RECORDING <path>"), "replay PATH", "replay pause|resume|restart|stop",
// "replay tempo PERCENT". Run by the main loop in its turn, as the actions.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/ActionCommands.h"
#include "app/Script.h"
#include "midifile/Replay.h"
#include "platform/Text.h"

bool runReplayCommand(Organ& o, const ScriptCommand& c) {
  const std::string& what = c.words[1];
  if (c.words[0] == "record" && c.words.size() == 2) {
    if (what == "start") {
      recordStart(o);
      return true;
    }
    if (what == "stop") {
      const std::string path = recordStop(o);
      if (path.empty())
        std::fprintf(stderr, "script, line %d: record stop: nothing recorded or the file could not be written\n",
                     c.line);
      else
        std::fprintf(stderr, "RECORDING %s\n", platform::toUtf8(path).c_str());
      return true;
    }
    return false;
  }
  if (c.words[0] != "replay") return false;
  if (c.words.size() == 3 && what == "tempo") {
    char* end = nullptr;
    const long percent = std::strtol(c.words[2].c_str(), &end, 10);
    if (end == c.words[2].c_str() || *end != '\0') return false;
    replayTempo(static_cast<int>(percent < 0 ? 0 : percent > 1000 ? 1000 : percent));
    return true;
  }
  if (c.words.size() != 2) return false;
  if (what == "pause") replayPause(o);
  else if (what == "resume") replayResume(o);
  else if (what == "restart") replayRestart(o);
  else if (what == "stop") replayStop(o);
  else {
    std::string message;
    if (!replayStart(o, what, &message))
      std::fprintf(stderr, "REPLAY %s\n", platform::toUtf8(message).c_str());
  }
  return true;
}
