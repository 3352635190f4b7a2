// A recorded performance as a Standard MIDI File: written as a new file
// that never replaces another, and read back for replay.
#include "midifile/Performance.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "midi/MidiOut.h"
#include "midi/MidiProtocol.h"
#include "midifile/MidiFileReader.h"
#include "midifile/MidiFileWriter.h"
#include "organ/Actions.h"
#include "organ/Controls.h"
#include "organ/StopPanel.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/Text.h"

namespace {

// The recorded events keep no key velocity, so each press goes out with this one. It must not be
// 0: onNoteOn reads a note-on of velocity 0 as a release.
constexpr uint8_t kOnVelocity = 100;
constexpr uint8_t kOffVelocity = 64;
// The command channel's controllers (value first, controller second, as
// the console sends them).
constexpr int kGeneralCancelController = 1;
// onControlChange takes this controller as a general cancel only with this exact value; with
// another value the message is dropped without being counted.
constexpr int kGeneralCancelValue = 1;
constexpr int kTransposeController = 11;
// Sequencer-specific meta events of the registration track: the
// manufacturer byte for non-commercial use, two letters, then the command.
constexpr uint8_t kMetaId = 0x7D;
constexpr uint8_t kMetaTag0 = 'O', kMetaTag1 = 'R';
constexpr int kMetaLength = 6;   // id, tag, kind, two bytes of value
constexpr int kMarkerType = 0x06;
// Nothing here reads this text back. The marker matters for its time: it carries the track on to
// the end of the recording, and the loader measures the length at the end of the tracks.
constexpr char kEndMarker[] = "FIN";

// ---- Writing ----

struct TrackWriting {
  const PerformanceRecorder* r = nullptr;
  int keyboards = 0;
};

// Turns times from the start into the delta times of one track. Use a fresh one for each track,
// and pass times that never go down: the subtraction in at() is unsigned, so an earlier time would
// wrap to a huge delta. Milliseconds serve as ticks unchanged, which at the default 500,000 us a
// quarter takes a division of 500.
struct DeltaWriter {
  MidiFileWriter& w;
  uint32_t lastTick = 0;
  void at(uint32_t ms) {
    w.putVariableLength(ms - lastTick);
    lastTick = ms;
  }
  void message(uint32_t ms, uint8_t status, uint8_t d1, uint8_t d2) {
    at(ms);
    w.putByte(status);
    w.putByte(d1 & kDataMask);
    w.putByte(d2 & kDataMask);
  }
  // Writes FF 7F 06, the three identifying bytes, the kind, then the value with its high byte
  // first. A value of 300 goes out as 01 2C, and -1 as FF FF, which onSequencerSpecific turns back
  // into -1 through int16_t.
  void command(uint32_t ms, uint8_t kind, int value) {
    at(ms);
    const uint8_t bytes[] = {0xFF, 0x7F, kMetaLength, kMetaId, kMetaTag0, kMetaTag1, kind,
                             static_cast<uint8_t>((value >> 8) & 0xFF), static_cast<uint8_t>(value & 0xFF)};
    for (uint8_t b : bytes) w.putByte(b);
  }
};

// Picks one keyboard's key events out of the whole recording and writes them on the channel of the
// same number, which is how noteEvent finds the keyboard again.
void writeKeyboardTrack(MidiFileWriter& w, const PerformanceRecorder& r, int keyboard) {
  DeltaWriter d{w};
  const uint8_t channel = static_cast<uint8_t>(keyboard & kChannelMask);
  // One bit for each key still down, kLowestNote being bit 0, so notes must lie within 64 of it.
  // What is left after the last event is released at lastMs: a mask of binary 101 gives note-offs
  // for kLowestNote and kLowestNote + 2.
  uint64_t held = 0;
  for (size_t i = 0; i < r.events.size(); ++i) {
    const PerformanceEvent& e = r.events[i];
    if (e.kind != kPerfKey || e.a != keyboard) continue;
    const uint64_t bit = uint64_t{1} << (e.value - kLowestNote);
    if (e.b) {
      d.message(e.ms, kNoteOn | channel, static_cast<uint8_t>(e.value), kOnVelocity);
      held |= bit;
    } else {
      d.message(e.ms, kNoteOff | channel, static_cast<uint8_t>(e.value), kOffVelocity);
      held &= ~bit;
    }
  }
  // A key held when the recording ended is released there.
  for (; held; held &= held - 1)
    d.message(r.lastMs, kNoteOff | channel, static_cast<uint8_t>(kLowestNote + __builtin_ctzll(held)),
              kOffVelocity);
}

// Puts everything but the keys on one track, in recorded order. What has a control change on the
// console is sent as one; recalls, steps, block cancels and stop calls go as sequencer-specific
// events.
void writeRegistrationTrack(MidiFileWriter& w, const PerformanceRecorder& r) {
  DeltaWriter d{w};
  const uint8_t stopStatus = kControlChange | kStopChannel;
  const uint8_t commandStatus = kControlChange | kCommandChannel;
  for (size_t i = 0; i < r.events.size(); ++i) {
    const PerformanceEvent& e = r.events[i];
    switch (e.kind) {
      case kPerfStop:
        // The stop's own announcement: controller state * 16 + block, value
        // the stop's number. A stop the console cannot announce (number
        // above 127, block above 15) cannot travel either.
        if (e.value < 0 || e.value > kDataMask || e.a > kChannelMask) break;
        // State 3 in block 2 gives controller 3 * 16 + 2 = 50, which onControlChange splits again
        // into 50 & 15 = 2 and 50 >> 4 = 3.
        d.message(e.ms, stopStatus, static_cast<uint8_t>(e.b * 16 + e.a), static_cast<uint8_t>(e.value));
        break;
      case kPerfExpression:
        d.message(e.ms, commandStatus, kExpressionController, static_cast<uint8_t>(e.value));
        break;
      case kPerfTacet:
        d.message(e.ms, commandStatus, kTacetController, 0);
        break;
      case kPerfTransposition:
        // A data byte cannot be negative, so the transposition is shifted: -3 travels as
        // kTransposeParameterZero - 3, and the loader subtracts the same constant.
        d.message(e.ms, commandStatus, kTransposeController,
                  static_cast<uint8_t>(std::clamp(e.value + kTransposeParameterZero, 0, int{kDataMask})));
        break;
      case kPerfGeneralCancel:
        d.message(e.ms, commandStatus, kGeneralCancelController, kGeneralCancelValue);
        break;
      case kPerfRecall:
      case kPerfStep:
        // The kind's own number goes into the file, so renumbering the kPerf constants would make
        // existing recordings read back as other commands.
        d.command(e.ms, e.kind, e.value);
        break;
      case kPerfCancelBlock:
        d.command(e.ms, e.kind, e.a);
        break;
      case kPerfStopCall:
        // The block is in the high byte and the stop's index in the low one: block 2, index 5 is
        // 0x0205. This is a position on the panel, not the stop's number as in kPerfStop.
        d.command(e.ms, e.kind, e.a << 8 | e.c);
        break;
      default:
        break;
    }
  }
  // The recording's length: a marker at its end.
  d.at(r.lastMs);
  w.putByte(0xFF);
  w.putByte(kMarkerType);
  // The size of the array counts its closing zero, so one is taken off: the length written is 3,
  // matching the letters the loop sends.
  w.putByte(sizeof kEndMarker - 1);
  for (const char* c = kEndMarker; *c; ++c) w.putByte(static_cast<uint8_t>(*c));
}

// With 3 keyboards the file has 5 tracks: track 0 gets no events here, tracks 1 to 3 hold
// keyboards 0 to 2, and track 4 the registration. The count passed to writeMidiFile must stay in
// step with this.
void writeTrack(MidiFileWriter& w, int track) {
  const TrackWriting& t = *static_cast<const TrackWriting*>(w.userData);
  if (track >= 1 && track <= t.keyboards)
    writeKeyboardTrack(w, *t.r, track - 1);
  else if (track == t.keyboards + 1)
    writeRegistrationTrack(w, *t.r);
}

// The messages are dropped because writePerformanceFile judges success by repositionFailed, the
// sync and the close.
void ignoreError(void*, const char*) {}

// Names the file after the local start time. The first attempt has no suffix and later ones end in
// _2, _3 and so on, which also separates two recordings whose local times coincide when the clocks
// go back.
std::string nameFor(long long epochSeconds, int attempt) {
  std::time_t t = static_cast<std::time_t>(epochSeconds);
  std::tm when{};
  localtime_r(&t, &when);
  char name[64];
  std::strftime(name, sizeof name, "%Y-%m-%d_%H-%M-%S", &when);
  std::string s = name;
  if (attempt > 1) s += "_" + std::to_string(attempt);
  return s + ".mid";
}

}  // namespace

// Writes the whole file under a temporary name, and gives it its final name only once it is synced
// and closed, so a half-written recording never shows under a .mid name. Returns the final path,
// or an empty string on failure.
std::string writePerformanceFile(const PerformanceRecorder& r, int keyboards, const std::string& folder,
                                 long long startEpochSeconds) {
  keyboards = std::clamp(keyboards, 0, int{kKeyboardSlots});
  TrackWriting t{&r, keyboards};
  MidiFileWriter writer;
  writer.userData = &t;
  writer.trackWriter = writeTrack;
  writer.errorHook = ignoreError;
  // It lies in the same folder as the final name. The leading dot hides it from listRecordings,
  // and the process number keeps two running programs from writing to the same file.
  const std::string temporary = folder + "/.enregistrement-" + std::to_string(platform::processId()) + ".tmp";
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) return {};
  writeMidiFile(writer, 1, static_cast<uint16_t>(keyboards + 2), kPerformanceDivision, f);
  bool ok = !writer.repositionFailed && platform::syncFile(f);
  // fclose stands first so that the file is closed even when ok is already false; its own failure
  // counts too, since buffered data may be written only then.
  ok = std::fclose(f) == 0 && ok;
  std::string path;
  // A taken name is never reused: an earlier recording is never replaced.
  for (int attempt = 1; ok && attempt < 1000; ++attempt) {
    const std::string candidate = folder + "/" + nameFor(startEpochSeconds, attempt);
    const platform::NewName made = platform::addFileName(temporary, candidate);
    if (made == platform::NewName::Made) {
      path = candidate;
      break;
    }
    // Only a taken name is worth another attempt; after a different failure the next suffix would
    // not help, and path stays empty.
    if (made != platform::NewName::Taken) break;
  }
  // Done on success and failure alike, so no temporary file is left behind.
  std::remove(temporary.c_str());
  return path;
}

// ---- Reading back ----

namespace {

// One channel event or command as read, in ticks, before the tempo map.
struct RawEvent {
  // Counted from the start of the piece, not from the previous event, so that events of different
  // tracks can be sorted together.
  long tick = 0;
  int order = 0;   // reading order: track by track, which breaks ties
  PerformanceEvent e;
};

struct TempoChange {
  long tick = 0;
  long microsecondsPerQuarter = 0;
};

// What the reader's callbacks share, passed to them as the user pointer. They only collect; times
// are worked out in loadPerformance once all tracks are read, because a tempo change in one track
// governs the others as well.
struct Loading {
  Organ* organ = nullptr;
  LoadedPerformance* out = nullptr;
  std::vector<RawEvent> raw;
  std::vector<TempoChange> tempos;
  int division = 0;
  int order = 0;
};

void add(Loading& l, long tick, const PerformanceEvent& e) { l.raw.push_back(RawEvent{tick, l.order++, e}); }

int onHeader(void* u, uint16_t, uint16_t, uint16_t division) {
  static_cast<Loading*>(u)->division = division;
  return 0;
}

int noteEvent(Loading& l, long tick, int channel, int note, bool down) {
  Organ& o = *l.organ;
  if (channel >= o.keyboardCount || channel >= kKeyboardSlots) {
    ++l.out->skippedKeyboardNotes;
    // A negative value means that no keyboard has been found missing yet.
    if (l.out->lowestMissingKeyboard < 0 || channel < l.out->lowestMissingKeyboard)
      l.out->lowestMissingKeyboard = channel;
    return 0;
  }
  // This range check also protects the shift by note - kLowestNote that replay makes with the
  // value.
  if (note < kLowestNote || note > kHighestNote) {
    ++l.out->skippedNotes;
    return 0;
  }
  PerformanceEvent e;
  e.kind = kPerfKey;
  e.a = static_cast<uint8_t>(channel);
  e.b = down ? 1 : 0;
  e.value = static_cast<int16_t>(note);
  add(l, tick, e);
  return 0;
}

// MIDI allows a note-on of velocity 0 to stand for a note-off.
int onNoteOn(void* u, long t, int ch, int note, int velocity) {
  return noteEvent(*static_cast<Loading*>(u), t, ch, note, velocity != 0);
}

int onNoteOff(void* u, long t, int ch, int note, int) { return noteEvent(*static_cast<Loading*>(u), t, ch, note, false); }

// The stop numbered number in block, else anywhere on the panel.
bool findStop(Organ& o, int block, int number, int& b, int& i) {
  // The recorded block comes first, as it settles which stop is meant if a number occurs in
  // several blocks. The wider search finds a stop that has since moved to another block.
  if (o.stopBlocks && block < o.blockCount) {
    StopBlock& blk = o.stopBlocks[block];
    for (int k = 0; k < blk.stopCount; ++k) {
      if (blk.stops[k].stopNumber != number) continue;
      b = block;
      i = k;
      return true;
    }
  }
  return stopByNumber(o, number, &b, &i) != nullptr;
}

int onControlChange(void* u, long t, int ch, int controller, int value) {
  Loading& l = *static_cast<Loading*>(u);
  PerformanceEvent e;
  if (ch == kStopChannel) {
    int b = 0, i = 0;
    if (!findStop(*l.organ, controller & kChannelMask, value, b, i)) {
      ++l.out->skippedStops;
      return 0;
    }
    e.kind = kPerfStop;
    // The block and index come from the search, not from the file, so replay can go straight to
    // the stop on this organ's panel.
    e.a = static_cast<uint8_t>(b);
    e.b = static_cast<uint8_t>(controller >> 4);
    e.c = static_cast<uint8_t>(i);
    e.value = static_cast<int16_t>(value);
  } else if (ch == kCommandChannel) {
    if (controller == kExpressionController) {
      // The comma counts the event and returns 0, as for an event that is kept.
      if (value > kExpressionSteps) return ++l.out->skippedOther, 0;
      e.kind = kPerfExpression;
      e.value = static_cast<int16_t>(value);
    } else if (controller == kTacetController) {
      e.kind = kPerfTacet;
    } else if (controller == kTransposeController) {
      e.kind = kPerfTransposition;
      e.value = static_cast<int16_t>(value - kTransposeParameterZero);
    } else if (controller == kGeneralCancelController && value == kGeneralCancelValue) {
      e.kind = kPerfGeneralCancel;
    } else {
      return 0;
    }
  } else {
    return 0;   // other channels carry nothing for the console
  }
  add(l, t, e);
  return 0;
}

int onSequencerSpecific(void* u, long t, long length, const uint8_t* data) {
  Loading& l = *static_cast<Loading*>(u);
  // The length must be tested first: the bytes up to data[5] are read below. Events of other
  // programs fail one of these tests and are passed over uncounted.
  if (length != kMetaLength || data[0] != kMetaId || data[1] != kMetaTag0 || data[2] != kMetaTag1) return 0;
  const int value = static_cast<int16_t>(data[4] << 8 | data[5]);
  Organ& o = *l.organ;
  PerformanceEvent e;
  e.kind = data[3];
  switch (e.kind) {
    case kPerfRecall:
      if (value < 0 || value >= kCombinationCount) return ++l.out->skippedOther, 0;
      e.value = static_cast<int16_t>(value);
      break;
    case kPerfStep:
      // Any size of step becomes one step forwards or backwards: 5 gives 1, while 0 and -1 give
      // -1.
      e.value = static_cast<int16_t>(value > 0 ? 1 : -1);
      break;
    case kPerfCancelBlock:
      if (data[5] >= o.blockCount) return ++l.out->skippedOther, 0;
      e.a = data[5];
      break;
    case kPerfStopCall:
      // The block is checked before it is used to index stopBlocks, and only then the stop within
      // it.
      if (data[4] >= o.blockCount || data[5] >= o.stopBlocks[data[4]].stopCount) return ++l.out->skippedStops, 0;
      e.a = data[4];
      e.c = data[5];
      break;
    default:
      return 0;
  }
  add(l, t, e);
  return 0;
}

int onTempo(void* u, long t, long microsecondsPerQuarter) {
  Loading& l = *static_cast<Loading*>(u);
  if (microsecondsPerQuarter > 0) l.tempos.push_back(TempoChange{t, microsecondsPerQuarter});
  return 0;
}

// The last tick of any event, end of track included: the recording's length.
int onEndOfTrack(void* u, long t) {
  Loading& l = *static_cast<Loading*>(u);
  PerformanceEvent e;   // kind 0: marks the length only
  add(l, t, e);
  return 0;
}

const char* resultText(int result) {
  switch (result) {
    case kMidiFileEndOfInput: return "fichier tronqué";
    case kMidiFileChunkTooShort: return "bloc trop court";
    case kMidiFileBadTag: return "ce n'est pas un fichier MIDI (MThd/MTrk absent)";
    case kMidiFileBadStatus: return "octet d'état invalide";
    case kMidiFileSysexPending: return "système exclusif inachevé";
    case kMidiFileNoStatus: return "donnée sans octet d'état";
    case kMidiFileTooLarge: return "valeur trop grande";
    case kMidiFileNoMemory: return "mémoire insuffisante";
    default: return "erreur de lecture";
  }
}

}  // namespace

// Reads the file into raw events, sorts them across tracks and turns ticks into milliseconds. On
// failure it returns false with message set and no events in out; on success message is left
// alone.
bool loadPerformance(Organ& o, const char* path, LoadedPerformance& out, std::string& message) {
  out = LoadedPerformance{};
  std::FILE* in = std::fopen(path, "rb");
  if (!in) {
    message = W("Relecture : impossible d'ouvrir ") + path;
    return false;
  }
  Loading l;
  l.organ = &o;
  l.out = &out;
  MidiFileCallbacks c;
  c.header = onHeader;
  c.noteOn = onNoteOn;
  c.noteOff = onNoteOff;
  c.controlChange = onControlChange;
  c.sequencerSpecific = onSequencerSpecific;
  c.tempo = onTempo;
  c.endOfTrack = onEndOfTrack;
  const int result = readMidiFile(&l, in, 0, c);
  std::fclose(in);
  out.readerResult = result;
  if (result != kMidiFileOk) {
    char text[512];
    std::snprintf(text, sizeof text, "Relecture impossible de %s : erreur %d du lecteur MIDI (%s)", path, result,
                  resultText(result));
    message = W(text);
    return false;
  }
  if (l.division <= 0 || l.division >= 0x8000) {
    // SMPTE time: frames per second and ticks per frame.
    const int fps = -static_cast<int8_t>(l.division >> 8);
    const int perFrame = l.division & 0xFF;
    l.division = fps > 0 && perFrame > 0 ? fps * perFrame : 1000;
    // SMPTE ticks are real time, so the file's tempo events must not bend them. One "quarter" of
    // 1,000,000 us makes the division simply ticks per second.
    l.tempos.clear();
    l.tempos.push_back(TempoChange{0, 1000000});
  }
  std::stable_sort(l.raw.begin(), l.raw.end(), [](const RawEvent& a, const RawEvent& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
  });
  // Stable, so that of two tempos at the same tick the one read later stays in force.
  std::stable_sort(l.tempos.begin(), l.tempos.end(),
                   [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
  // Ticks to milliseconds through the tempo map (500,000 us a quarter until
  // the first tempo event).
  out.events.reserve(l.raw.size());
  // tempoUs is the time reached at tempoTick, the last change passed. With division 500 and a
  // change to 250,000 us at tick 1000, an event at tick 1500 falls at 1,000,000 + 500 * 250,000 /
  // 500 = 1,250,000 us, or 1250 ms.
  size_t nextTempo = 0;
  long tempo = 500000, tempoTick = 0;
  double tempoUs = 0;
  for (const RawEvent& r : l.raw) {
    while (nextTempo < l.tempos.size() && l.tempos[nextTempo].tick <= r.tick) {
      tempoUs += static_cast<double>(l.tempos[nextTempo].tick - tempoTick) * tempo / l.division;
      tempoTick = l.tempos[nextTempo].tick;
      tempo = l.tempos[nextTempo].microsecondsPerQuarter;
      ++nextTempo;
    }
    const double us = tempoUs + static_cast<double>(r.tick - tempoTick) * tempo / l.division;
    // Rounds to the nearest millisecond; the cap keeps the conversion within 32 bits, whose limit
    // is about 4.29e9.
    const uint32_t ms = static_cast<uint32_t>(std::min(us / 1000.0 + 0.5, 4.0e9));
    // Taken before the end-of-track marks are dropped, so silence after the last event counts in
    // the length.
    out.lengthMs = std::max(out.lengthMs, ms);
    if (r.e.kind == 0) continue;
    PerformanceEvent e = r.e;
    e.ms = ms;
    out.events.push_back(e);
  }
  return true;
}

// Empty when nothing was skipped, which logLine then leaves out of the log. Keyboards are counted
// from 1 in the text, hence the + 1; a long path is cut off by the buffer's size.
std::string skippedSummary(const LoadedPerformance& p, const char* path) {
  if (p.skippedKeyboardNotes == 0 && p.skippedNotes == 0 && p.skippedStops == 0 && p.skippedOther == 0) return {};
  char text[512];
  std::snprintf(text, sizeof text,
                "Relecture de %s : ignorés %d notes de claviers absents (à partir du clavier %d), "
                "%d notes hors clavier, %d jeux inconnus, %d commandes hors de l'orgue",
                path, p.skippedKeyboardNotes, p.lowestMissingKeyboard + 1, p.skippedNotes, p.skippedStops,
                p.skippedOther);
  return W(text);
}
