/*
 * Joins the remote server to the console. startConsoleRemote hands the replay functions over as
 * hooks, finds the page folder and starts the server; the other entry points do nothing until
 * remoteRunning() is true. The pairing line's state is kept in gLine: the main loop's step, the
 * touches and the menu change its flags or ask for a panel redraw, and drawRemoteLine later reads
 * the address, code and phone count afresh and paints them.
 */
#include "app/RemoteConsole.h"

#include <cstdio>

#include "app/Console.h"
#include "gfx/Button.h"
#include "midifile/Replay.h"
#include "gfx/Display.h"
#include "organ/Organ.h"
#include "platform/Files.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"
#include "remote/Remote.h"
#include "remote/RemoteAccess.h"
#include "remote/RemoteReplay.h"

namespace {

// The paired phones' token hashes, in the organ folder.
constexpr char kTokenFileName[] = "telecommande.jetons";
// The page: beside the program in a build, under share/ once installed.
constexpr const char* kPageFolders[] = {"/remote-page", "/../share/orgue/remote"};

constexpr int kLineFont = 10;
constexpr int kLineHeight = 20;

// shown says whether the line is wanted, dirty that its painted text is out of date; both start
// true, so the line appears without being asked for. pairingsSeen is the pairing count last
// noticed, compared with the current one to spot a new pairing.
struct RemoteLine {
  Button text;
  Button hide;
  Button revoke;
  bool shown = true;
  bool dirty = true;
  uint64_t pairingsSeen = 0;
};

RemoteLine gLine;

// Below the stops of the second screen when there is one, above the
// sliders otherwise: nowhere a stop or a control lies on the demo panels.
void place(const Display& d) {
  const int left = d.screens >= 2 ? 660 : 10;
  const int top = d.screens >= 2 ? 440 : 380;
  auto put = [&](Button& b, int l, int r, const char* label) {
    b.area = Rect{l, r, top, top + kLineHeight};
    b.font = kLineFont;
    b.align = 0;
    b.setLabel(W(label));
  };
  // With two screens the line runs from 660 to 1280: text up to 1100, "Masquer" 1110 to 1180,
  // "Révoquer" 1190 to 1280.
  put(gLine.text, left, left + 440, "");
  put(gLine.hide, left + 450, left + 520, "Masquer");
  put(gLine.revoke, left + 530, left + 620, "Révoquer");
}

void setLineText() {
  char text[160];
  std::snprintf(text, sizeof text, "Télécommande %s   code %s   (%d tél.)", remoteUrl().c_str(),
                remoteAccess().code().c_str(), remoteAccess().phoneCount());
  gLine.text.setLabel(W(text));
}

// Hiding the line means painting the panel over it, so the whole panel is asked for.
void wholePanelAgain() { gDisplay->panelRedraw = kRedrawFull; }

}  // namespace

namespace {

// The replay engine as the phone drives it: recordings by their name in
// the organ's folder of recordings, never by a path the phone sends.
bool playByName(Organ& o, const std::string& name) {
  // The path given to replayStart comes from the listing; a name not listed gives false.
  for (const RecordingInfo& r : listRecordings(recordingsFolder(o)))
    if (r.name == name) return replayStart(o, r.path);
  return false;
}

RemoteReplayStatus replayStatus(Organ&) {
  const ReplayState s = replayState();
  RemoteReplayStatus out;
  out.state = s.status == kReplayPlaying  ? RemoteReplayState::Playing
              : s.status == kReplayPaused ? RemoteReplayState::Paused
                                          : RemoteReplayState::Stopped;
  // Folders are dropped: "a/b.mid" gives "b.mid", and a path without a slash stays whole.
  const size_t slash = s.path.find_last_of('/');
  out.file = slash == std::string::npos ? s.path : s.path.substr(slash + 1);
  out.tempo = s.tempoPercent;
  return out;
}

std::vector<std::string> recordingNames(Organ& o) {
  std::vector<std::string> names;
  for (const RecordingInfo& r : listRecordings(recordingsFolder(o))) names.push_back(r.name);
  return names;
}

void connectReplay() {
  RemoteReplayHooks h;
  h.play = playByName;
  h.pause = replayPause;
  h.resume = replayResume;
  h.stop = replayStop;
  h.tempo = [](Organ&, int percent) { replayTempo(percent); };
  h.status = replayStatus;
  h.list = recordingNames;
  gRemoteReplayHooks = h;
}

}  // namespace

bool startConsoleRemote(const std::string& where, std::string* why) {
  connectReplay();
  RemoteSettings s;
  if (!parseRemoteAddress(where, s.address, s.port)) {
    if (why) *why = "orgue : --remote attend ADRESSE:PORT (par exemple 192.168.1.20:8080) : " + where + "\n";
    return false;
  }
  const std::string program = platform::programFolder();
  // The first folder that exists wins, so the order of kPageFolders matters.
  for (const char* f : kPageFolders) {
    if (platform::folderExists(program + f)) {
      s.pageDir = program + f;
      break;
    }
  }
  if (s.pageDir.empty()) {
    if (why) *why = "orgue : page de la télécommande introuvable (remote-page ou share/orgue/remote)\n";
    return false;
  }
  s.tokenFile = platform::currentFolder() + "/" + kTokenFileName;
  if (gConsole) s.requests = &gConsole->engine.rings[kFromRemote];
  std::string reason;
  if (!startRemote(s, &reason)) {
    if (why) *why = "orgue : " + reason + "\n";
    return false;
  }
  // Pairings counted so far are taken as seen, so only a later change hides the line.
  gLine.pairingsSeen = remoteAccess().pairings();
  return true;
}

void remoteConsoleStep(Organ& o) {
  if (!remoteRunning()) return;
  Display& d = *gDisplay;
  const bool newCode = remotePass(o, d.ws->nowMs());
  const uint64_t pairings = remoteAccess().pairings();
  if (pairings != gLine.pairingsSeen) {
    // A phone paired: the line goes until the organist asks for it again.
    gLine.pairingsSeen = pairings;
    if (gLine.shown) {
      gLine.shown = false;
      wholePanelAgain();
    }
  }
  // The pairing check stands before this return because a pairing must be noticed even in a pass
  // that brings no new code.
  if (!newCode) return;
  const std::string code = remoteAccess().code();
  d.ws->log("REMOTE CODE " + code);
  gLine.dirty = true;
}

void drawRemoteLine(Organ& o, bool whole) {
  if (!remoteRunning() || !gLine.shown) return;
  if (!whole && !gLine.dirty) return;
  // Returning here leaves dirty set, so a code that changed behind the menu or another screen is
  // painted once the panel is back.
  if (o.activeScreen.load(std::memory_order_relaxed) != kScreenPanel || o.menuOpen == 1) return;
  Display& d = *gDisplay;
  DrawingIn main(d, kMainWindow);
  place(d);
  setLineText();
  drawButton(d, gLine.text);
  drawButton(d, gLine.hide);
  drawButton(d, gLine.revoke);
  gLine.dirty = false;
}

void touchRemoteLine(Organ& o, const Press& p) {
  if (!remoteRunning() || !gLine.shown || o.activeScreen.load(std::memory_order_relaxed) != kScreenPanel) return;
  // The areas tested are those place() set at the last drawing.
  if (hitTest(p, gLine.hide.area)) {
    gLine.shown = false;
    wholePanelAgain();
  } else if (hitTest(p, gLine.revoke.area)) {
    // Every paired phone loses its token; the new code is shown.
    remoteAccess().revokeAll();
    // The flag is enough: setLineText fetches the code again at the next drawing.
    gLine.dirty = true;
  }
}

void showRemoteLine(Organ&) {
  if (!remoteRunning()) return;
  gLine.shown = true;
  gLine.dirty = true;
  wholePanelAgain();
}

bool remoteMenuShown() { return remoteRunning(); }
