/*
 * Records what is played on an organ and plays recordings back on it, and keeps the list of
 * recording files. performanceStep drives both sides: it first applies the replay events that are
 * due, then captures the organ's state, while performanceDeadline gives the time of the next
 * replay event. Replay time is kept in microseconds and grows with the clock scaled by the tempo,
 * so a change of tempo or a pause must first settle the time already played. Recording and replay
 * each remember the serial of their organ, and neither carries on with another one. The state
 * lives in two globals without a lock, so calls must come from one thread.
 */
#include "midifile/Replay.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>

#include "midi/MidiProtocol.h"
#include "midifile/MidiFileReader.h"
#include "midifile/Performance.h"
#include "organ/Actions.h"
#include "organ/Organ.h"
#include "organ/ReplayTempo.h"
#include "platform/Files.h"

ReplayHooks gReplayHooks;

namespace {

constexpr char kFolderName[] = "enregistrements";

// Without a clock hook time stands at 0, and a replay gets no further than the events at its very
// start.
uint64_t now() { return gReplayHooks.nowMs ? gReplayHooks.nowMs() : 0; }

void logLine(const std::string& line) {
  if (gReplayHooks.logLine && !line.empty()) gReplayHooks.logLine(line);
}

// ---- Recording ----

struct Recording {
  PerformanceRecorder recorder;
  // The rest of what the file needs is copied at the start too, because recordStop may be handed
  // the organ that has since replaced the recorded one.
  uint64_t organ = 0;  // the serial of the organ recorded
  int keyboards = 0;
  std::string folder;
  long long startEpoch = 0;
};
Recording gRecording;

// ---- Replay ----

struct Replay {
  LoadedPerformance perf;
  std::string path;
  uint64_t organ = 0;  // the serial of the organ the replay plays on
  ReplayStatus status = kReplayIdle;
  // The first event not yet applied; those before it are done.
  size_t next = 0;
  uint64_t positionUs = 0;   // recording time reached
  uint64_t lastNow = 0;      // clock at the last advance
  int tempo = 100;
  // Keys the recording holds at this point (1 = held): what the replay's
  // own keys are while it plays, and what a resume presses again.
  uint64_t wanted[kKeyboardSlots] = {};
};
Replay gReplay;

// The replay holds its keys apart from every other source: letting them go
// never lifts a key the organist holds.
void releaseHeld(Organ& o) {
  for (int k = 0; k < kKeyboardSlots; ++k) {
    // A clear bit in heldKeys means a key held down, hence the inversion. The organ's own state is
    // read rather than wanted, which stays untouched so that a resume can press the keys again.
    const uint64_t held = ~o.heldKeys[kKeysReplay][k].load(std::memory_order_relaxed);
    for (uint64_t m = held; m; m &= m - 1) actionKey(o, kKeysReplay, k, kLowestNote + __builtin_ctzll(m), false);
  }
}

void pressWanted(Organ& o) {
  for (int k = 0; k < kKeyboardSlots; ++k)
    for (uint64_t m = gReplay.wanted[k]; m; m &= m - 1)
      actionKey(o, kKeysReplay, k, kLowestNote + __builtin_ctzll(m), true);
}

// A recorded stop state: the extension boxes as recorded, and the drawn bit
// through the touch's own action, which announces it.
void applyStop(Organ& o, const PerformanceEvent& e) {
  if (!o.stopBlocks || e.a >= o.blockCount || e.c >= o.stopBlocks[e.a].stopCount) return;
  Stop& s = o.stopBlocks[e.a].stops[e.c];
  const uint8_t current = s.stateByte.load(std::memory_order_relaxed);
  if (s.stopKind != kOrdinaryStop) {
    // A PRESETS or APPEL stop's own byte: its call was replayed as a command.
    if (current != e.b) {
      s.stateByte.store(e.b, std::memory_order_relaxed);
      o.redrawMarks |= kMarkStops;
    }
    return;
  }
  // Bits other than the drawn one are stored directly. The drawn bit keeps its current value here,
  // so the comparison below still holds.
  if ((current ^ e.b) & ~kStopDrawn) {
    s.stateByte.store(static_cast<uint8_t>((current & kStopDrawn) | (e.b & ~kStopDrawn)), std::memory_order_relaxed);
    o.redrawMarks |= kMarkStops;
  }
  // The action toggles, so it runs only when the drawn bits differ; otherwise a stop already as
  // recorded would be switched the wrong way.
  if ((current ^ e.b) & kStopDrawn) actionToggleStop(o, e.a, e.c);
}

void apply(Organ& o, const PerformanceEvent& e) {
  switch (e.kind) {
    case kPerfKey: {
      if (e.a >= kKeyboardSlots) return;
      const uint64_t bit = uint64_t{1} << (e.value - kLowestNote);
      // The replay's own key: the organist's stay down whatever it does.
      if (e.b) gReplay.wanted[e.a] |= bit;
      else gReplay.wanted[e.a] &= ~bit;
      actionKey(o, kKeysReplay, e.a, e.value, e.b != 0);
      break;
    }
    case kPerfStop: applyStop(o, e); break;
    case kPerfExpression: actionExpression(o, e.value); break;
    case kPerfTransposition: {
      // Recorded 3 with the organ at 2 is a difference of 1 and goes through the step action; from
      // 0 it is set directly, and an equal value does nothing.
      const int delta = e.value - o.transposition.load(std::memory_order_relaxed);
      if (delta == 1 || delta == -1)
        actionTransposeStep(o, delta);
      else if (delta != 0)
        actionSetTransposition(o, e.value);
      break;
    }
    case kPerfTacet: actionTacet(o); break;
    case kPerfRecall: actionRecall(o, e.value); break;
    case kPerfStep: actionStep(o, e.value); break;
    case kPerfGeneralCancel: actionGeneralCancel(o); break;
    case kPerfCancelBlock: actionCancelBlock(o, e.a); break;
    case kPerfStopCall: actionToggleStop(o, e.a, e.c); break;
    default: break;
  }
}

void advance(Organ& o, uint64_t t) {
  // Milliseconds times percent times 10 gives microseconds of recording: 20 ms at tempo 50 are 20
  // * 50 * 10 = 10,000 us, or 10 ms. A clock that has gone back adds nothing.
  if (t > gReplay.lastNow) gReplay.positionUs += (t - gReplay.lastNow) * static_cast<uint64_t>(gReplay.tempo) * 10;
  gReplay.lastNow = t;
  const std::vector<PerformanceEvent>& ev = gReplay.perf.events;
  // A late pass catches up by applying every overdue event in order, so no release or stop change
  // is lost.
  while (gReplay.next < ev.size() && uint64_t{ev[gReplay.next].ms} * 1000 <= gReplay.positionUs)
    apply(o, ev[gReplay.next++]);
  // The replay ends only when the recorded length is reached as well, so closing silence is
  // played. The events and path are kept for replayRestart.
  if (gReplay.next >= ev.size() && gReplay.positionUs >= uint64_t{gReplay.perf.lengthMs} * 1000) {
    releaseHeld(o);
    gReplay.status = kReplayIdle;
  }
}

// The clock time at which recording time reaches ms at the current tempo.
uint64_t clockFor(uint32_t ms) {
  const uint64_t target = uint64_t{ms} * 1000;
  if (target <= gReplay.positionUs) return gReplay.lastNow;
  // Recording microseconds per clock millisecond. The division below rounds up, so that the event
  // is really due on waking: at tempo 150, 10,000 us take (10,000 + 1499) / 1500 = 7 ms, where 6
  // would reach only 9000 us.
  const uint64_t per = static_cast<uint64_t>(gReplay.tempo) * 10;
  return gReplay.lastNow + (target - gReplay.positionUs + per - 1) / per;
}

std::string folderOf(const char* path) {
  // Keeps the closing slash, so a name can be added directly: a\b\c gives a/b/. A path without a
  // folder gives an empty string, which makes the result relative to the current directory.
  std::string p = path;
  std::replace(p.begin(), p.end(), '\\', '/');
  const size_t slash = p.find_last_of('/');
  return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

// Forgets a replay or recording of an organ that was replaced (a reload):
// it must not touch the new one with the old one's keys or stops.
void followOrgan(const Organ& o) {
  // No keys are released here, as the ones held belonged to the organ that is gone. A recording is
  // left to performanceStep, which saves it.
  if (gReplay.status != kReplayIdle && gReplay.organ != o.serial) {
    gReplay.status = kReplayIdle;
    for (uint64_t& w : gReplay.wanted) w = 0;
  }
}

}  // namespace

// ---- Recording ----

std::string recordingsFolder(const Organ& o) { return folderOf(o.organFilePath) + kFolderName; }

void recordStart(Organ& o) {
  // A recording still running is saved first, before its folder and start time are overwritten.
  if (gRecording.recorder.running) recordStop(o);
  gRecording.organ = o.serial;
  gRecording.keyboards = std::min<int>(o.keyboardCount, kKeyboardSlots);
  gRecording.folder = recordingsFolder(o);
  gRecording.startEpoch = static_cast<long long>(std::time(nullptr));
  gRecording.recorder.start(o, now());
}

// Ends the recording and writes its file. Returns the path, or an empty string if none was running
// or the file could not be written.
std::string recordStop(Organ& o) {
  PerformanceRecorder& r = gRecording.recorder;
  if (!r.running) return {};
  // One last capture picks up changes since the latest pass, but only from the organ that was
  // being recorded.
  if (gRecording.organ == o.serial) r.capture(o, now());
  r.stop(now());
  platform::makeFolder(gRecording.folder);
  std::string path = writePerformanceFile(r, gRecording.keyboards, gRecording.folder, gRecording.startEpoch);
  if (path.empty()) logLine("Enregistrement impossible dans " + gRecording.folder);
  return path;
}

bool recordRunning() { return gRecording.recorder.running; }

void performanceCommandDone(Organ& o, ActionCommand what, int value, int block, int index) {
  PerformanceRecorder& r = gRecording.recorder;
  if (!r.running || gRecording.organ != o.serial) return;
  // Stays 0 for a command without a recorded kind, and nothing is noted then.
  uint8_t kind = 0;
  switch (what) {
    case kDidTacet: kind = kPerfTacet; break;
    case kDidRecall: kind = kPerfRecall; break;
    case kDidStep: kind = kPerfStep; break;
    case kDidGeneralCancel: kind = kPerfGeneralCancel; break;
    case kDidCancelBlock: kind = kPerfCancelBlock; break;
    case kDidStopCall: kind = kPerfStopCall; break;
  }
  if (kind) r.note(kind, value, block, index, now());
}

// Replay goes before capture, with the same clock reading, so a recording made during a replay
// takes in the replay's changes in the same pass.
void performanceStep(Organ& o) {
  followOrgan(o);
  const uint64_t t = now();
  if (gReplay.status == kReplayPlaying) advance(o, t);
  if (gRecording.recorder.running) {
    if (gRecording.organ == o.serial)
      gRecording.recorder.capture(o, t);
    else
      recordStop(o);  // the organ was reloaded: the recording ends with it
  }
}

uint64_t performanceDeadline() {
  // The largest value means there is nothing to wake up for. After the last event the deadline is
  // the end of the recording, where advance closes the replay.
  if (gReplay.status != kReplayPlaying) return UINT64_MAX;
  const std::vector<PerformanceEvent>& ev = gReplay.perf.events;
  return clockFor(gReplay.next < ev.size() ? ev[gReplay.next].ms : gReplay.perf.lengthMs);
}

// ---- Replay ----

bool replayStart(Organ& o, const std::string& path, std::string* message) {
  followOrgan(o);
  LoadedPerformance loaded;
  std::string why;
  // Loads into a local first, so a file that cannot be read leaves a replay in progress
  // undisturbed.
  if (!loadPerformance(o, path.c_str(), loaded, why)) {
    logLine(why);
    if (message) *message = why;
    return false;
  }
  if (gReplay.status != kReplayIdle) replayStop(o);
  logLine(skippedSummary(loaded, path.c_str()));
  gReplay.perf = std::move(loaded);
  gReplay.path = path;
  gReplay.organ = o.serial;
  replayRestart(o);
  return true;
}

void replayRestart(Organ& o) {
  // Nothing was loaded yet, or it was loaded for another organ, whose block and stop indexes may
  // not fit this one. A finished or stopped replay passes and starts again from memory.
  if (gReplay.organ != o.serial || gReplay.path.empty()) return;
  releaseHeld(o);
  for (uint64_t& w : gReplay.wanted) w = 0;
  gReplay.next = 0;
  gReplay.positionUs = 0;
  gReplay.lastNow = now();
  gReplay.status = kReplayPlaying;
  // The registration and whatever else falls at the start, at once.
  advance(o, gReplay.lastNow);
}

void replayPause(Organ& o) {
  followOrgan(o);
  if (gReplay.status != kReplayPlaying) return;
  // Plays up to this moment first. That may reach the end of the piece, hence the second look at
  // the status.
  advance(o, now());
  if (gReplay.status != kReplayPlaying) return;
  releaseHeld(o);
  gReplay.status = kReplayPaused;
}

void replayResume(Organ& o) {
  followOrgan(o);
  if (gReplay.status != kReplayPaused) return;
  // Restarting from the present keeps the length of the pause out of the recording time.
  gReplay.lastNow = now();
  gReplay.status = kReplayPlaying;
  pressWanted(o);
}

// Forgets the held keys, unlike a pause, so the replay cannot be resumed, only restarted. The
// position stays where it was for replayState.
void replayStop(Organ& o) {
  followOrgan(o);
  if (gReplay.status == kReplayIdle) return;
  releaseHeld(o);
  for (uint64_t& w : gReplay.wanted) w = 0;
  gReplay.status = kReplayIdle;
}

void replayTempo(int percent) {
  // Time played so far counts at the old tempo.
  if (gReplay.status == kReplayPlaying && gReplay.organ != 0) {
    const uint64_t t = now();
    // Only the position moves here; events that became due are applied by the next advance.
    if (t > gReplay.lastNow) gReplay.positionUs += (t - gReplay.lastNow) * static_cast<uint64_t>(gReplay.tempo) * 10;
    gReplay.lastNow = t;
  }
  gReplay.tempo = std::clamp(percent, kReplayTempoMin, kReplayTempoMax);
}

ReplayState replayState() {
  ReplayState s;
  s.status = gReplay.status;
  // A pass may run past the end before the replay closes, so the position shown is held to the
  // length.
  s.positionMs = static_cast<uint32_t>(std::min<uint64_t>(gReplay.positionUs / 1000, gReplay.perf.lengthMs));
  s.lengthMs = gReplay.perf.lengthMs;
  s.tempoPercent = gReplay.tempo;
  s.path = gReplay.path;
  return s;
}

// ---- The recordings of an organ ----

namespace {

struct LengthScan {
  int division = 1000;
  long lastTick = 0;
  std::vector<std::pair<long, long>> tempos;
};

// Works out a recording's length from its tempo changes and track ends alone, without needing an
// organ. A file that cannot be opened gives 0.
uint32_t fileLengthMs(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  LengthScan s;
  MidiFileCallbacks c;
  c.header = [](void* u, uint16_t, uint16_t, uint16_t division) {
    static_cast<LengthScan*>(u)->division = division > 0 && division < 0x8000 ? division : 1000;
    return 0;
  };
  c.tempo = [](void* u, long t, long us) {
    if (us > 0) static_cast<LengthScan*>(u)->tempos.emplace_back(t, us);
    return 0;
  };
  c.endOfTrack = [](void* u, long t) {
    LengthScan& s = *static_cast<LengthScan*>(u);
    s.lastTick = std::max(s.lastTick, t);
    return 0;
  };
  // The result is not looked at: a damaged file still gets a length, from the tracks that ended
  // before the error.
  readMidiFile(&s, f, 0, c);
  std::fclose(f);
  std::sort(s.tempos.begin(), s.tempos.end());
  double us = 0;
  long tick = 0, tempo = 500000;
  for (const auto& [at, value] : s.tempos) {
    // Changes after the last track end cannot affect the length, and the list is sorted, so the
    // loop can stop.
    if (at > s.lastTick) break;
    us += static_cast<double>(at - tick) * tempo / s.division;
    tick = at;
    tempo = value;
  }
  us += static_cast<double>(s.lastTick - tick) * tempo / s.division;
  return static_cast<uint32_t>(us / 1000 + 0.5);
}

// Without slashes the name cannot lead out of the recordings folder, and a leading dot would hide
// the file from listRecordings.
bool validName(const std::string& n) {
  return !n.empty() && n[0] != '.' && n.find('/') == std::string::npos && n.find('\\') == std::string::npos &&
         n.size() < 200;
}

}  // namespace

std::vector<RecordingInfo> listRecordings(const std::string& folder) {
  std::vector<RecordingInfo> list;
  for (const std::string& name : platform::folderNames(folder)) {
    // Five characters are the shortest usable name, one before ".mid"; this also makes the substr
    // below valid.
    if (name.empty() || name[0] == '.' || name.size() < 5) continue;
    std::string ext = name.substr(name.size() - 4);
    // Taken as unsigned char because tolower is undefined for the negative values that accented
    // bytes may have.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char ch) { return std::tolower(ch); });
    if (ext != ".mid") continue;
    RecordingInfo r;
    r.name = name;
    r.path = folder + "/" + name;
    const std::optional<int64_t> changed = platform::regularFileChanged(r.path);
    if (!changed) continue;
    r.modified = static_cast<long long>(*changed);
    std::tm when{};
    std::time_t t = static_cast<std::time_t>(*changed);
    localtime_r(&t, &when);
    char text[32];
    std::strftime(text, sizeof text, "%d/%m/%Y", &when);
    r.date = text;
    std::strftime(text, sizeof text, "%H:%M:%S", &when);
    r.time = text;
    r.lengthMs = fileLengthMs(r.path);
    list.push_back(std::move(r));
  }
  std::sort(list.begin(), list.end(), [](const RecordingInfo& a, const RecordingInfo& b) {
    // For equal times the greater name comes first, so a name ending in _2.mid stands above the
    // same one without a suffix.
    return a.modified != b.modified ? a.modified > b.modified : a.name > b.name;
  });
  return list;
}

bool renameRecording(const std::string& path, const std::string& newName) {
  if (!validName(newName)) return false;
  std::string name = newName;
  // The ending is compared exactly: "a" becomes "a.mid", "a.mid" stays, and "a.MID" becomes
  // "a.MID.mid".
  if (name.size() < 4 || name.substr(name.size() - 4) != ".mid") name += ".mid";
  const std::string target = folderOf(path.c_str()) + name;
  // Renaming never replaces another recording.
  return platform::renameWithoutReplacing(path, target);
}

// A replay of this file goes on undisturbed, since it plays from the events already loaded.
bool deleteRecording(const std::string& path) { return std::remove(path.c_str()) == 0; }
