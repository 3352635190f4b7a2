// midi-dump: prints every event the console's MIDI file reader finds in a
// Standard MIDI File, one line per event, then "result N". For organ builders
// checking why a file plays wrong: what the console sees is what is printed.
//
//   midi-dump [--packets] FILE     (FILE "-" reads standard input)
//   midi-dump --help
//
// Exit status: the reader's result code (0 = whole file read, 1 to 9 = where
// it stopped); 64 for a wrong command line; 66 when FILE cannot be opened.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "midifile/MidiFileReader.h"

namespace {

constexpr int kExitUsage = 64;    // EX_USAGE
constexpr int kExitNoInput = 66;  // EX_NOINPUT

// Every event line and the closing result line go through this one stream, so they come out in the
// order they were written. Error messages go to stderr and stay out of the dump.
FILE* out = stdout;

// Finishes a line that the caller has left open after "hex=": two lowercase digits per byte, high
// nibble first, then the newline. The bytes 0x4d 0x05 print as 4d05. With length 0 the loop is
// skipped and data is never read, but the newline is still written, so callers must not add their
// own.
void hex(long length, const uint8_t* data) {
  static const char digits[] = "0123456789abcdef";
  for (long i = 0; i < length; ++i) {
    // The unlocked calls skip the per-character stream lock, which is acceptable only while a
    // single thread writes to out.
    putc_unlocked(digits[data[i] >> 4], out);
    putc_unlocked(digits[data[i] & 15], out);
  }
  putc_unlocked('\n', out);
}

// Like the callbacks below, this ignores its context pointer, prints one line and returns 0.
// Values are printed as they are received, with no conversion.
int header(void*, uint16_t format, uint16_t tracks, uint16_t division) {
  std::fprintf(out, "header format=%u ntrks=%u division=%u\n", format, tracks, division);
  return 0;
}
int trackStart(void*, int t) {
  std::fprintf(out, "trackstart %d\n", t);
  return 0;
}
int trackEnd(void*, int t) {
  std::fprintf(out, "trackend %d\n", t);
  return 0;
}
int noteOff(void*, long t, int ch, int n, int v) {
  std::fprintf(out, "noteoff t=%ld ch=%d n=%d v=%d\n", t, ch, n, v);
  return 0;
}
int noteOn(void*, long t, int ch, int n, int v) {
  std::fprintf(out, "noteon t=%ld ch=%d n=%d v=%d\n", t, ch, n, v);
  return 0;
}
int polyPressure(void*, long t, int ch, int n, int p) {
  std::fprintf(out, "polypressure t=%ld ch=%d n=%d p=%d\n", t, ch, n, p);
  return 0;
}
int controller(void*, long t, int ch, int c, int v) {
  std::fprintf(out, "controller t=%ld ch=%d c=%d v=%d\n", t, ch, c, v);
  return 0;
}
int program(void*, long t, int ch, int p) {
  std::fprintf(out, "program t=%ld ch=%d p=%d\n", t, ch, p);
  return 0;
}
int chanPressure(void*, long t, int ch, int p) {
  std::fprintf(out, "chanpressure t=%ld ch=%d p=%d\n", t, ch, p);
  return 0;
}
int pitchBend(void*, long t, int ch, int v) {
  std::fprintf(out, "pitchbend t=%ld ch=%d v=%d\n", t, ch, v);
  return 0;
}
int sysex(void*, long t, long len, const uint8_t* data) {
  std::fprintf(out, "sysex t=%ld len=%ld hex=", t, len);
  hex(len, data);
  return 0;
}
int seqNum(void*, long t, int num) {
  std::fprintf(out, "meta_seqnum t=%ld num=%d\n", t, num);
  return 0;
}
// Text is dumped as hex because a newline or control character in it would break the rule of one
// line per event. "Hi" with type 1 ends in type=1 len=2 hex=4869.
int text(void*, long t, int type, long len, const char* s) {
  std::fprintf(out, "meta_text t=%ld type=%d len=%ld hex=", t, type, len);
  // The cast to unsigned matters where char is signed: a byte such as 0xe9 would be negative, and
  // its shifted value would index outside the digit table.
  hex(len, reinterpret_cast<const uint8_t*>(s));
  return 0;
}
int endOfTrack(void*, long t) {
  std::fprintf(out, "meta_eot t=%ld\n", t);
  return 0;
}
int tempo(void*, long t, long us) {
  std::fprintf(out, "meta_tempo t=%ld us=%ld\n", t, us);
  return 0;
}
int smpte(void*, long t, int hr, int mn, int se, int fr, int ff) {
  std::fprintf(out, "meta_smpte t=%ld hr=%d mn=%d se=%d fr=%d ff=%d\n", t, hr, mn, se, fr, ff);
  return 0;
}
int timeSig(void*, long t, int num, int den, int clocks, int n32) {
  std::fprintf(out, "meta_timesig t=%ld num=%d den=%d clocks=%d n32=%d\n", t, num, den, clocks, n32);
  return 0;
}
int keySig(void*, long t, int sf, int mi) {
  std::fprintf(out, "meta_keysig t=%ld sf=%d mi=%d\n", t, sf, mi);
  return 0;
}
int seqSpec(void*, long t, long len, const uint8_t* data) {
  std::fprintf(out, "meta_seqspec t=%ld len=%ld hex=", t, len);
  hex(len, data);
  return 0;
}
// The type is printed in decimal while the data is in hex, so type 0x7f shows as 127.
int otherMeta(void*, long t, int type, long len, const uint8_t* data) {
  std::fprintf(out, "meta_other t=%ld type=%d len=%ld hex=", t, type, len);
  hex(len, data);
  return 0;
}
int escape(void*, long t, long len, const uint8_t* data) {
  std::fprintf(out, "escape t=%ld len=%ld hex=", t, len);
  hex(len, data);
  return 0;
}

constexpr const char* kUsage = "Usage : midi-dump [--packets] FICHIER (FICHIER « - » : entrée standard)\n";

int usage() {
  std::fputs(kUsage, stderr);
  return kExitUsage;
}

int help() {
  std::fputs(kUsage, stdout);
  std::fputs(
      "Écrit chaque événement que le lecteur de fichiers MIDI de la console trouve\n"
      "dans FICHIER, un par ligne, puis « result N ».\n"
      "  --packets   un message système exclusif envoyé en paquets (suites F7)\n"
      "              s'écrit en une seule ligne, premier paquet et suites réunis\n"
      "  -           lit le fichier sur l'entrée standard\n"
      "  -h, --help  cette aide\n"
      "Code de sortie : 0 fichier lu en entier, 1 à 9 l'endroit où la lecture s'est\n"
      "arrêtée, 64 ligne de commande incorrecte, 66 fichier impossible à ouvrir.\n",
      stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int16_t packets = 0;
  const char* path = nullptr;
  // Arguments are handled left to right and the first decisive one wins: "--bad --help" exits with
  // 64, while "a.mid --help" prints the help. --packets may stand before or after the file.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      return help();
    } else if (std::strcmp(argv[i], "--packets") == 0) {
      packets = 1;
    } else if (!path && (argv[i][0] != '-' || std::strcmp(argv[i], "-") == 0)) {
      path = argv[i];
    } else {
      return usage();
    }
  }
  if (!path) return usage();

  // Binary mode keeps the bytes unchanged on platforms that translate line endings in text mode.
  FILE* in = std::strcmp(path, "-") == 0 ? stdin : std::fopen(path, "rb");
  if (!in) {
    // errno still holds the reason fopen failed, so no other library call may be put between the
    // two.
    std::fprintf(stderr, "midi-dump : impossible d'ouvrir %s : %s\n", path, std::strerror(errno));
    return kExitNoInput;
  }
  // Several callbacks share a signature, for example noteOff, noteOn, polyPressure and controller,
  // so assigning one to the wrong field would still compile and merely mislabel the events.
  MidiFileCallbacks cb;
  cb.header = header;
  cb.trackStart = trackStart;
  cb.trackEnd = trackEnd;
  cb.noteOff = noteOff;
  cb.noteOn = noteOn;
  cb.polyPressure = polyPressure;
  cb.controlChange = controller;
  cb.programChange = program;
  cb.channelPressure = chanPressure;
  cb.pitchBend = pitchBend;
  cb.systemExclusive = sysex;
  cb.sequenceNumber = seqNum;
  cb.text = text;
  cb.endOfTrack = endOfTrack;
  cb.tempo = tempo;
  cb.smpteOffset = smpte;
  cb.timeSignature = timeSig;
  cb.keySignature = keySig;
  cb.sequencerSpecific = seqSpec;
  cb.otherMeta = otherMeta;
  cb.escape = escape;

  const int result = readMidiFile(nullptr, in, packets, cb);
  // Only a stream opened here is closed; stdin was not.
  if (in != stdin) std::fclose(in);
  // The same number becomes the exit status. The line is printed for a partial read too, but not
  // after a usage or open error.
  std::fprintf(out, "result %d\n", result);
  std::fflush(out);
  return result;
}
