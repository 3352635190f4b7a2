#include "midifile/MidiFileReader.h"

#include <cstdlib>
#include <cstring>

#include "midi/MidiProtocol.h"

namespace {

constexpr uint32_t kMaxTime = 2147483647;
constexpr uint32_t kMaxBuffer = 2147483647;
// Grown in big steps so that an ordinary file needs a single allocation.
constexpr uint32_t kBufferStep = 1024000;

constexpr uint8_t kSysex = 0xF0;
constexpr uint8_t kEscape = 0xF7;
constexpr uint8_t kMeta = 0xFF;

constexpr int kPitchBendCentre = 8192;

// Meta event types.
constexpr uint8_t kMetaSequenceNumber = 0x00;
constexpr uint8_t kMetaTextFirst = 0x01;
constexpr uint8_t kMetaTextLast = 0x0F;
constexpr uint8_t kMetaEndOfTrack = 0x2F;
constexpr uint8_t kMetaTempo = 0x51;
constexpr uint8_t kMetaSmpte = 0x54;
constexpr uint8_t kMetaTimeSignature = 0x58;
constexpr uint8_t kMetaKeySignature = 0x59;
constexpr uint8_t kMetaSequencerSpecific = 0x7F;

const uint8_t kNoData[1] = {0};

// Defaults for absent entries: go on.
int noHeader(void*, uint16_t, uint16_t, uint16_t) { return 0; }
int noTrack(void*, int) { return 0; }
int noNote(void*, long, int, int, int) { return 0; }
int noValue(void*, long, int, int) { return 0; }
int noData(void*, long, long, const uint8_t*) { return 0; }
int noText(void*, long, int, long, const char*) { return 0; }
int noTime(void*, long) { return 0; }
int noLong(void*, long, long) { return 0; }
int noSmpte(void*, long, int, int, int, int, int) { return 0; }
int noSignature(void*, long, int, int, int, int) { return 0; }
int noTypedData(void*, long, int, long, const uint8_t*) { return 0; }
int printSequenceNumber(void*, long time, int number) {
  std::printf("%8ld: META seqnum: num=%d (16 bit).\n", time, number);
  return 0;
}

template <typename F>
void orDefault(F& entry, F fallback) {
  if (!entry) entry = fallback;
}

MidiFileCallbacks withDefaults(const MidiFileCallbacks& given) {
  MidiFileCallbacks c = given;
  orDefault(c.header, noHeader);
  orDefault(c.trackStart, noTrack);
  orDefault(c.trackEnd, noTrack);
  orDefault(c.noteOff, noNote);
  orDefault(c.noteOn, noNote);
  orDefault(c.polyPressure, noNote);
  orDefault(c.controlChange, noNote);
  orDefault(c.programChange, noValue);
  orDefault(c.channelPressure, noValue);
  orDefault(c.pitchBend, noValue);
  orDefault(c.systemExclusive, noData);
  orDefault(c.sequenceNumber, printSequenceNumber);
  orDefault(c.text, noText);
  orDefault(c.endOfTrack, noTime);
  orDefault(c.tempo, noLong);
  orDefault(c.smpteOffset, noSmpte);
  orDefault(c.timeSignature, noSignature);
  orDefault(c.keySignature, noValue);
  orDefault(c.sequencerSpecific, noData);
  orDefault(c.otherMeta, noTypedData);
  orDefault(c.escape, noData);
  return c;
}

// Holds the data of the current meta, system-exclusive or escape event. It
// starts with no storage and is released when the reader returns, whatever
// the result.
struct DataBuffer {
  uint8_t* storage = nullptr;
  uint32_t capacity = 0;
  uint32_t length = 0;

  DataBuffer() = default;
  DataBuffer(const DataBuffer&) = delete;
  DataBuffer& operator=(const DataBuffer&) = delete;
  ~DataBuffer() { std::free(storage); }

  const uint8_t* data() const { return storage ? storage : kNoData; }

  // Makes room for at least one more byte: 0, or a result code.
  int grow() {
    if (capacity >= kMaxBuffer) return kMidiFileTooLarge;
    uint32_t wanted = capacity > kMaxBuffer - kBufferStep ? kMaxBuffer : capacity + kBufferStep;
    // realloc takes a new block, copies and releases the old one (or extends
    // in place); on failure the old block stays ours and is freed later.
    auto* bigger = static_cast<uint8_t*>(std::realloc(storage, wanted));
    if (!bigger) return kMidiFileNoMemory;
    storage = bigger;
    capacity = wanted;
    return 0;
  }

  int append(uint8_t byte) {
    if (length == capacity) {
      if (int r = grow()) return r;
    }
    storage[length++] = byte;
    return 0;
  }
};

struct Reader {
  void* user;
  std::FILE* input;
  int16_t packets;
  MidiFileCallbacks cb;
  DataBuffer buffer;

  // Per track.
  uint32_t remaining = 0;  // bytes of the chunk not yet read
  uint32_t time = 0;
  uint8_t runningStatus = 0;
  uint8_t runningCount = 0;  // data bytes of a message with the running status
  bool sysexPending = false;

  Reader(void* u, std::FILE* in, int16_t p, const MidiFileCallbacks& c)
      : user(u), input(in), packets(p), cb(withDefaults(c)) {}

  int rawByte(uint8_t& b) {
    int c = getc_unlocked(input);
    if (c == EOF) return kMidiFileEndOfInput;
    b = static_cast<uint8_t>(c);
    return 0;
  }

  int tag(const char* letters) {
    uint8_t got[4];
    for (uint8_t& b : got) {
      if (int r = rawByte(b)) return r;
    }
    return std::memcmp(got, letters, 4) == 0 ? 0 : kMidiFileBadTag;
  }

  int length32(uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
      uint8_t b;
      if (int r = rawByte(b)) return r;
      value = value << 8 | b;
    }
    return 0;
  }

  int headerField(uint32_t& headerLeft, uint16_t& value) {
    if (headerLeft < 2) return kMidiFileChunkTooShort;
    headerLeft -= 2;
    uint8_t hi, lo;
    if (int r = rawByte(hi)) return r;
    if (int r = rawByte(lo)) return r;
    value = static_cast<uint16_t>(hi << 8 | lo);
    return 0;
  }

  // One byte of the track chunk.
  int eventByte(uint8_t& b) {
    if (remaining == 0) return kMidiFileChunkTooShort;
    --remaining;
    return rawByte(b);
  }

  int variableLength(uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
      uint8_t b;
      if (int r = eventByte(b)) return r;
      value = value << 7 | (b & 0x7F);
      if (!(b & 0x80)) return 0;
    }
    return kMidiFileTooLarge;
  }

  // Appends the event's n data bytes to the buffer, straight from the stream's
  // buffer. n never runs past the chunk: that is checked before anything is
  // read, so a lying length cannot make the reader allocate for it.
  int readData(uint32_t n) {
    if (n > remaining) return kMidiFileChunkTooShort;
    while (n > 0) {
      if (buffer.length == buffer.capacity) {
        if (int r = buffer.grow()) return r;
      }
      uint32_t room = buffer.capacity - buffer.length;
      uint32_t take = n < room ? n : room;
      size_t got = fread_unlocked(buffer.storage + buffer.length, 1, take, input);
      buffer.length += static_cast<uint32_t>(got);
      remaining -= static_cast<uint32_t>(got);
      if (got < take) return kMidiFileEndOfInput;
      n -= take;
    }
    return 0;
  }

  int file();
  int track(int t);
  int event();
  int meta(long t);
  int systemExclusive(long t);
  int escapeOrContinuation(long t);
};

// A callback's non-zero answer stops the reader at once.
inline int stopIf(int answer) { return answer != 0 ? kMidiFileStopped : 0; }

int Reader::file() {
  if (int r = tag("MThd")) return r;
  uint32_t headerLeft;
  if (int r = length32(headerLeft)) return r;
  uint16_t format, trackCount, division;
  if (int r = headerField(headerLeft, format)) return r;
  if (int r = headerField(headerLeft, trackCount)) return r;
  if (int r = headerField(headerLeft, division)) return r;
  if (int r = stopIf(cb.header(user, format, trackCount, division))) return r;
  // Later versions of the format may lengthen the header: skip what follows.
  for (; headerLeft > 0; --headerLeft) {
    uint8_t b;
    if (int r = rawByte(b)) return r;
  }
  for (int t = 0; t < trackCount; ++t) {
    if (int r = track(t)) return r;
  }
  return kMidiFileOk;
}

int Reader::track(int t) {
  if (int r = tag("MTrk")) return r;
  if (int r = length32(remaining)) return r;
  time = 0;
  runningStatus = 0;
  runningCount = 0;
  sysexPending = false;
  if (int r = stopIf(cb.trackStart(user, t))) return r;
  // An end-of-track meta event does not end the track: the chunk length does,
  // so events after it are read and a track without one is accepted. A
  // system exclusive still waiting for its continuation is dropped.
  while (remaining != 0) {
    if (int r = event()) return r;
  }
  return stopIf(cb.trackEnd(user, t));
}

int Reader::event() {
  uint32_t delta;
  if (int r = variableLength(delta)) return r;
  time += delta;  // at most 2^31 - 1 + 2^28 - 1: no wrap
  if (time > kMaxTime) return kMidiFileTooLarge;
  const long t = static_cast<long>(time);

  uint8_t b;
  if (int r = eventByte(b)) return r;
  if (sysexPending && b != kEscape) return kMidiFileSysexPending;

  uint8_t first;
  if (b & 0x80) {
    runningStatus = b;
    runningCount = b < 0xC0 || (b >= 0xE0 && b < 0xF0) ? 2 : b < 0xE0 ? 1 : 0;
    if (runningCount == 0) {
      switch (b) {
        case kMeta: return meta(t);
        case kSysex: return systemExclusive(t);
        case kEscape: return escapeOrContinuation(t);
        default: return kMidiFileBadStatus;  // real-time and common messages have no place in a file
      }
    }
    if (int r = eventByte(first)) return r;
  } else {
    // Running status: the byte is the first data byte of a message with the
    // status of the previous one.
    if (runningStatus == 0) return kMidiFileNoStatus;
    if (runningCount == 0) return kMidiFileBadStatus;
    first = b;
  }

  // Data bytes are taken as they come, bit 7 included.
  uint8_t second = 0;
  if (runningCount == 2) {
    if (int r = eventByte(second)) return r;
  }
  const int channel = runningStatus & kChannelMask;
  switch (runningStatus & kKindMask) {
    case kNoteOff: return stopIf(cb.noteOff(user, t, channel, first, second));
    case kNoteOn: return stopIf(cb.noteOn(user, t, channel, first, second));
    case kPolyPressure: return stopIf(cb.polyPressure(user, t, channel, first, second));
    case kControlChange: return stopIf(cb.controlChange(user, t, channel, first, second));
    case kProgramChange: return stopIf(cb.programChange(user, t, channel, first));
    case kChannelPressure: return stopIf(cb.channelPressure(user, t, channel, first));
    default:
      return stopIf(cb.pitchBend(user, t, channel, second * 128 + first - kPitchBendCentre));
  }
}

int Reader::meta(long t) {
  uint8_t type;
  if (int r = eventByte(type)) return r;
  uint32_t length;
  if (int r = variableLength(length)) return r;
  buffer.length = 0;
  if (int r = readData(length)) return r;
  const long len = static_cast<long>(length);

  if (type >= kMetaTextFirst && type <= kMetaTextLast) {
    // The zero byte lets the user treat the text as a C string.
    if (int r = buffer.append(0)) return r;
    return stopIf(cb.text(user, t, type, len, reinterpret_cast<const char*>(buffer.data())));
  }

  // A meta event shorter than its type's fields (a tempo with two bytes, a
  // time signature with three...) is not refused: the missing fields read
  // as 0, and no byte beyond the event's own data is taken for them.
  uint8_t f[5] = {};
  std::memcpy(f, buffer.data(), length < sizeof f ? length : sizeof f);
  switch (type) {
    case kMetaSequenceNumber: return stopIf(cb.sequenceNumber(user, t, f[0] * 256 + f[1]));
    case kMetaEndOfTrack: return stopIf(cb.endOfTrack(user, t));
    case kMetaTempo:
      return stopIf(cb.tempo(user, t, static_cast<long>(f[0]) << 16 | f[1] << 8 | f[2]));
    case kMetaSmpte: return stopIf(cb.smpteOffset(user, t, f[0], f[1], f[2], f[3], f[4]));
    case kMetaTimeSignature:
      return stopIf(cb.timeSignature(user, t, f[0], static_cast<int>(1u << (f[1] & 31)), f[2], f[3]));
    case kMetaKeySignature:
      return stopIf(cb.keySignature(user, t, static_cast<int8_t>(f[0]), f[1]));
    case kMetaSequencerSpecific:
      return stopIf(cb.sequencerSpecific(user, t, len, buffer.data()));
    default: return stopIf(cb.otherMeta(user, t, type, len, buffer.data()));
  }
}

int Reader::systemExclusive(long t) {
  uint32_t length;
  if (int r = variableLength(length)) return r;
  buffer.length = 0;
  if (int r = buffer.append(kSysex)) return r;
  if (int r = readData(length)) return r;
  // Split into packets, the message goes on in F7 events until one ends with F7.
  const bool complete = length > 0 && buffer.storage[buffer.length - 1] == kEscape;
  if (complete || packets == 0) {
    return stopIf(cb.systemExclusive(user, t, static_cast<long>(buffer.length), buffer.data()));
  }
  sysexPending = true;
  return 0;
}

int Reader::escapeOrContinuation(long t) {
  uint32_t length;
  if (int r = variableLength(length)) return r;
  if (!sysexPending) buffer.length = 0;
  if (int r = readData(length)) return r;
  if (!sysexPending) return stopIf(cb.escape(user, t, static_cast<long>(length), buffer.data()));
  if (length > 0 && buffer.storage[buffer.length - 1] == kEscape) {
    sysexPending = false;
    return stopIf(cb.systemExclusive(user, t, static_cast<long>(buffer.length), buffer.data()));
  }
  return 0;
}

}  // namespace

int readMidiFile(void* user, std::FILE* input, int16_t packets, const MidiFileCallbacks& callbacks) {
  Reader reader(user, input, packets, callbacks);
  // One lock for the whole file, then the unlocked byte reads: the reader is
  // the stream's only user while it runs.
  flockfile(input);
  int result = reader.file();
  funlockfile(input);
  return result;
}
