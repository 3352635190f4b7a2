// A Standard MIDI File as the player reads it: every event through the
// reader's callbacks, each callback reading all the bytes it is given, once
// as the console reads (no packets) and once with sysex packets.
#include <cstdio>

#include "FuzzSupport.h"
#include "midifile/MidiFileReader.h"

namespace {

// Touches every byte a callback receives, so that a pointer or a length that
// runs past the reader's buffer is caught.
unsigned gSum = 0;
int bytes(long length, const uint8_t* data) {
  for (long i = 0; i < length; ++i) gSum += data[i];
  return 0;
}

MidiFileCallbacks callbacks() {
  MidiFileCallbacks c;
  c.noteOn = [](void*, long time, int channel, int note, int velocity) {
    gSum += static_cast<unsigned>(time + channel + note + velocity);
    return 0;
  };
  c.systemExclusive = [](void*, long, long length, const uint8_t* data) { return bytes(length, data); };
  c.text = [](void*, long, int, long length, const char* text) {
    return bytes(length + 1, reinterpret_cast<const uint8_t*>(text));  // with its zero
  };
  c.sequencerSpecific = [](void*, long, long length, const uint8_t* data) { return bytes(length, data); };
  c.otherMeta = [](void*, long, int, long length, const uint8_t* data) { return bytes(length, data); };
  c.escape = [](void*, long, long length, const uint8_t* data) { return bytes(length, data); };
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const MidiFileCallbacks kCallbacks = callbacks();
  for (int16_t packets : {0, 1}) {
    // A stream over the input bytes, read strictly forward like a pipe.
    std::FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!f) return 0;
    readMidiFile(nullptr, f, packets, kCallbacks);
    std::fclose(f);
  }
  return 0;
}
