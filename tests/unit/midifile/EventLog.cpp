/*
 * Turns what the MIDI file reader reports into text, one line per event, so that a test can
 * compare a whole reading with one expected string. Hex text becomes file content in bytes(),
 * memoryFile() puts that behind a stream, and readAll() runs the reader over it with the callback
 * table and adds the result as the last line. The callbacks capture nothing and reach the log
 * through the user pointer, which must therefore be the EventLog given to the reader.
 */
#include "EventLog.h"

#include <cstdarg>
#include <cstdlib>

namespace {

EventLog& L(void* user) { return *static_cast<EventLog*>(user); }

}  // namespace

// Formats into a fixed buffer, so a line longer than 255 characters is cut; the newline is added
// afterwards and is never lost.
void EventLog::add(const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  lines += line;
  lines += '\n';
}

// Appends straight to the log, two digits per byte, so a long dump is not cut by the buffer in
// add(). A length of 0 leaves just the prefix on the line.
void EventLog::addHex(const char* prefix, long length, const uint8_t* data) {
  lines += prefix;
  char h[3];
  for (long i = 0; i < length; ++i) {
    std::snprintf(h, sizeof h, "%02x", data[i]);
    lines += h;
  }
  lines += '\n';
}

// Every callback returns 0 except noteOn, which can return 1 to ask for a stop.
MidiFileCallbacks EventLog::callbacks() {
  MidiFileCallbacks c;
  c.header = [](void* u, uint16_t f, uint16_t n, uint16_t d) {
    L(u).add("header %u %u %u", f, n, d);
    return 0;
  };
  c.trackStart = [](void* u, int t) {
    L(u).add("trackstart %d", t);
    return 0;
  };
  c.trackEnd = [](void* u, int t) {
    L(u).add("trackend %d", t);
    return 0;
  };
  c.noteOff = [](void* u, long t, int ch, int n, int v) {
    L(u).add("noteoff %ld %d %d %d", t, ch, n, v);
    return 0;
  };
  c.noteOn = [](void* u, long t, int ch, int n, int v) {
    EventLog& log = L(u);
    log.add("noteon %ld %d %d %d", t, ch, n, v);
    // The counter rises before the comparison, so the present note-on is included: counting from 0
    // with stopAtNoteOn at 3, the third call returns 1 after its line is logged.
    return ++log.noteOns == log.stopAtNoteOn ? 1 : 0;
  };
  c.polyPressure = [](void* u, long t, int ch, int n, int p) {
    L(u).add("polypressure %ld %d %d %d", t, ch, n, p);
    return 0;
  };
  c.controlChange = [](void* u, long t, int ch, int cc, int v) {
    L(u).add("controller %ld %d %d %d", t, ch, cc, v);
    return 0;
  };
  c.programChange = [](void* u, long t, int ch, int p) {
    L(u).add("program %ld %d %d", t, ch, p);
    return 0;
  };
  c.channelPressure = [](void* u, long t, int ch, int p) {
    L(u).add("chanpressure %ld %d %d", t, ch, p);
    return 0;
  };
  c.pitchBend = [](void* u, long t, int ch, int v) {
    L(u).add("pitchbend %ld %d %d", t, ch, v);
    return 0;
  };
  c.systemExclusive = [](void* u, long t, long n, const uint8_t* d) {
    char p[64];
    std::snprintf(p, sizeof p, "sysex %ld %ld ", t, n);
    L(u).addHex(p, n, d);
    return 0;
  };
  c.sequenceNumber = [](void* u, long t, int n) {
    L(u).add("seqnum %ld %d", t, n);
    return 0;
  };
  // The printed length is the reader's own. A zero byte inside the text ends the bracketed part
  // early while the length still shows the full count.
  c.text = [](void* u, long t, int type, long n, const char* s) {
    // The zero byte after the text is part of the contract: check it here.
    L(u).add("text %ld %d %ld [%s]%s", t, type, n, s, s[n] == 0 ? "" : " UNTERMINATED");
    return 0;
  };
  c.endOfTrack = [](void* u, long t) {
    L(u).add("eot %ld", t);
    return 0;
  };
  c.tempo = [](void* u, long t, long us) {
    L(u).add("tempo %ld %ld", t, us);
    return 0;
  };
  c.smpteOffset = [](void* u, long t, int hr, int mn, int se, int fr, int ff) {
    L(u).add("smpte %ld %d %d %d %d %d", t, hr, mn, se, fr, ff);
    return 0;
  };
  c.timeSignature = [](void* u, long t, int num, int den, int clocks, int n32) {
    L(u).add("timesig %ld %d %d %d %d", t, num, den, clocks, n32);
    return 0;
  };
  c.keySignature = [](void* u, long t, int sf, int mi) {
    L(u).add("keysig %ld %d %d", t, sf, mi);
    return 0;
  };
  c.sequencerSpecific = [](void* u, long t, long n, const uint8_t* d) {
    char p[64];
    std::snprintf(p, sizeof p, "seqspec %ld %ld ", t, n);
    L(u).addHex(p, n, d);
    return 0;
  };
  c.otherMeta = [](void* u, long t, int type, long n, const uint8_t* d) {
    // Large enough for the longest prefix: 5 characters of name, two 64-bit numbers of up to 20,
    // an int of up to 11, three spaces and the terminator make 60.
    char p[64];
    std::snprintf(p, sizeof p, "meta %ld %d %ld ", t, type, n);
    L(u).addHex(p, n, d);
    return 0;
  };
  c.escape = [](void* u, long t, long n, const uint8_t* d) {
    char p[64];
    std::snprintf(p, sizeof p, "escape %ld %ld ", t, n);
    L(u).addHex(p, n, d);
    return 0;
  };
  return c;
}

// Digits must come in pairs, with spaces allowed only between pairs: "4D 54" gives the two
// characters MT. Zero bytes are kept, since the string carries its own length.
std::string bytes(const char* hex) {
  std::string out;
  const char* p = hex;
  while (*p) {
    if (*p == ' ') {
      ++p;
      continue;
    }
    char pair[3] = {p[0], p[1], 0};
    out += static_cast<char>(std::strtoul(pair, nullptr, 16));
    p += 2;
  }
  return out;
}

// The temporary file is binary and disappears when closed, which is left to the caller. Without
// the rewind the reader would start at the end.
std::FILE* memoryFile(const std::string& content) {
  std::FILE* f = std::tmpfile();
  std::fwrite(content.data(), 1, content.size(), f);
  std::rewind(f);
  return f;
}

// With a null log the events go to a private one. A log passed in is appended to, so the returned
// text includes whatever it held before.
std::string readAll(const std::string& content, int16_t packets, EventLog* log) {
  EventLog own;
  EventLog& l = log ? *log : own;
  std::FILE* f = memoryFile(content);
  int r = readMidiFile(&l, f, packets, EventLog::callbacks());
  std::fclose(f);
  l.add("result %d", r);
  return l.lines;
}
