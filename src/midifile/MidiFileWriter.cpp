/*
 * Serialises a MIDI file front to back, then goes back to fill in each track's length. Every byte
 * passes through putByte, which also advances bytesInTrack, so the count covers whatever the
 * trackWriter hook emits through the put operations. The hook runs once per track chunk, between
 * the chunk's header and its end-of-track event. The atomic variant runs the same writer on a
 * temporary file and renames it over the target only after success.
 */
#include "midifile/MidiFileWriter.h"

#include <string>

#include "platform/Files.h"

namespace {

constexpr uint32_t kHeaderLength = 6;
// Conductor track: tempo 7 bytes, time signature 8, end of track 4.
constexpr uint32_t kConductorLength = 19;
// One quarter note per second; 4/4 with the metronome on each quarter.
constexpr uint32_t kConductorTempo = 1000000;
// The second entry is a power of two: 2 gives the denominator 4.
constexpr uint8_t kFourFour[4] = {4, 2, 24, 8};

const char kNoTrackWriter[] = "mfmf_write() called without setting Mf_mf_writetrack";
const char kSeekError[] = "error seeking during final stage of write";

void report(MidiFileWriter& w, const char* message) {
  if (w.errorHook) w.errorHook(w.userData, message);
}

}  // namespace

void MidiFileWriter::putByte(uint8_t byte) {
  std::putc(byte, output);
  ++bytesInTrack;
}

void MidiFileWriter::putTag(const char* fourLetters) {
  for (int i = 0; i < 4; ++i) putByte(static_cast<uint8_t>(fourLetters[i]));
}

void MidiFileWriter::put32(uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) putByte(static_cast<uint8_t>(value >> shift));
}

void MidiFileWriter::put16(uint16_t value) {
  putByte(static_cast<uint8_t>(value >> 8));
  putByte(static_cast<uint8_t>(value));
}

void MidiFileWriter::putVariableLength(uint32_t value) {
  value &= 0x0FFFFFFF;  // four bytes of seven bits
  int shift = 21;
  while (shift > 0 && (value >> shift) == 0) shift -= 7;
  for (; shift > 0; shift -= 7) putByte(static_cast<uint8_t>(0x80 | ((value >> shift) & 0x7F)));
  putByte(static_cast<uint8_t>(value & 0x7F));
}

void MidiFileWriter::putTempo(uint32_t microsecondsPerQuarter) {
  const uint8_t event[] = {0x00, 0xFF, 0x51, 0x03};
  for (uint8_t b : event) putByte(b);
  // Only the low 24 bits are written: 1000000 becomes 0F 42 40.
  for (int shift = 16; shift >= 0; shift -= 8) putByte(static_cast<uint8_t>(microsecondsPerQuarter >> shift));
}

void MidiFileWriter::putTimeSignature(uint8_t numerator, uint8_t denominatorPower,
                                      uint8_t clocksPerClick, uint8_t thirtySecondsPerQuarter) {
  const uint8_t event[] = {0x00, 0xFF, 0x58, 0x04, numerator, denominatorPower, clocksPerClick,
                           thirtySecondsPerQuarter};
  for (uint8_t b : event) putByte(b);
}

void MidiFileWriter::putEndOfTrack() {
  const uint8_t event[] = {0x00, 0xFF, 0x2F, 0x00};
  for (uint8_t b : event) putByte(b);
}

void writeMidiFile(MidiFileWriter& w, uint16_t format, uint16_t tracks, uint16_t division,
                   std::FILE* output) {
  w.output = output;
  w.repositionFailed = false;
  if (!w.trackWriter) report(w, kNoTrackWriter);

  w.putTag("MThd");
  w.put32(kHeaderLength);
  w.put16(format);
  w.put16(tracks);
  w.put16(division);

  if (format == 1) {
    w.putTag("MTrk");
    // This length is not patched later, so it must change with the events below.
    w.put32(kConductorLength);
    w.putTempo(kConductorTempo);
    w.putTimeSignature(kFourFour[0], kFourFour[1], kFourFour[2], kFourFour[3]);
    w.putEndOfTrack();
  }

  // Track numbers start at 1 whatever the format.
  for (int t = 1; t < tracks; ++t) {
    const off_t start = ftello(output);
    if (start < 0) {
      // No way back to patch the length: stop before the chunk begins.
      report(w, kSeekError);
      w.repositionFailed = true;
      return;
    }
    w.putTag("MTrk");
    w.put32(0);  // placeholder, patched below
    // Reset after the tag and length, because the chunk length excludes those eight bytes.
    w.bytesInTrack = 0;
    if (w.trackWriter) w.trackWriter(w, t);
    w.putEndOfTrack();
    // Saved before the header is rewritten, since putTag and put32 advance the counter too.
    const uint32_t length = w.bytesInTrack;

    const off_t end = ftello(output);
    if (end < 0 || fseeko(output, start, SEEK_SET) != 0) {
      report(w, kSeekError);
      w.repositionFailed = true;
      return;
    }
    // start is the position of the tag, so the tag is written again to reach the length field.
    w.putTag("MTrk");
    w.put32(length);
    // Back to the end, or the next chunk would overwrite this track's events.
    if (fseeko(output, end, SEEK_SET) != 0) {
      report(w, kSeekError);
      w.repositionFailed = true;
      return;
    }
  }
}

bool writeMidiFileAtomically(MidiFileWriter& w, uint16_t format, uint16_t tracks,
                             uint16_t division, const char* path) {
  const std::string temporary = std::string(path) + ".tmp";
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) return false;
  writeMidiFile(w, format, tracks, division, f);
  // The stream is closed below; the writer outlives it and must not keep the pointer.
  w.output = nullptr;
  bool ok = !w.repositionFailed && platform::syncFile(f);
  // fclose comes first in the condition so that the stream is closed even when ok is already
  // false.
  ok = std::fclose(f) == 0 && ok;
  if (ok && std::rename(temporary.c_str(), path) == 0) return true;
  std::remove(temporary.c_str());
  return false;
}
