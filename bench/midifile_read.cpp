// Reading a large, note-dense Standard MIDI File: 16 tracks of about 1.5 MB of
// notes in running status (3 bytes a note-on, velocity 0 for the ends), a
// control change every 256 notes to break the running status, names, a tempo
// and time signature. The file is generated once into the temporary folder
// and kept there (its path is printed) so that bench/mido_read.py can time
// python3-mido on the very same bytes.
//
// BM_ReadMidiFile: the console's reader with counting callbacks, MB/s and
// events/s; reader_heap_bytes is the heap the reader holds in the middle of
// the file (its data buffer only). BM_LibSmfLoad: the same file loaded by
// libsmf (smf_load, once: about 1 GB and ten seconds), with its heap and its
// time as a multiple of the reader's (libsmf_time_over_reader, wall clock,
// measured in the same run).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "midifile/MidiFileReader.h"

#ifdef ORGUE_HAVE_SMF
#include <smf.h>
#endif

namespace {

constexpr int kTracks = 16;
constexpr size_t kTrackBytes = 1536 * 1024;
constexpr int kNotesPerControl = 256;

struct Generated {
  std::string path;
  long size = 0;
  long events = 0;
};

void putVar(std::string& b, uint32_t v) {
  if (v >= 1u << 21) b += static_cast<char>(0x80 | (v >> 21 & 0x7F));
  if (v >= 1u << 14) b += static_cast<char>(0x80 | (v >> 14 & 0x7F));
  if (v >= 1u << 7) b += static_cast<char>(0x80 | (v >> 7 & 0x7F));
  b += static_cast<char>(v & 0x7F);
}

void putMeta(std::string& b, uint8_t type, const std::string& data, long& events) {
  b += '\0';
  b += '\xFF';
  b += static_cast<char>(type);
  putVar(b, static_cast<uint32_t>(data.size()));
  b += data;
  ++events;
}

std::string track(int t, long& events) {
  std::string b;
  b.reserve(kTrackBytes + 64);
  putMeta(b, 0x03, "Voix " + std::to_string(t), events);
  if (t == 0) {
    putMeta(b, 0x51, std::string("\x07\xA1\x20", 3), events);
    putMeta(b, 0x58, std::string("\x04\x02\x18\x08", 4), events);
  }
  const char channel = static_cast<char>(t & 15);
  uint32_t seed = 12345u + static_cast<uint32_t>(t);
  long notes = 0;
  while (b.size() < kTrackBytes) {
    if (notes % kNotesPerControl == 0) {
      // A swell-pedal move, then the note-on status again.
      b += '\0';
      b += static_cast<char>(0xB0 | channel);
      b += '\x0B';
      b += static_cast<char>(notes / kNotesPerControl % 128);
      ++events;
      b += '\0';
      b += static_cast<char>(0x90 | channel);
    } else {
      b += '\0';
    }
    seed = seed * 1103515245u + 12345u;
    const char note = static_cast<char>(36 + (seed >> 16) % 61);
    b += note;
    b += '\x40';
    b += '\x18';  // 24 ticks later the note ends
    b += note;
    b += '\0';
    events += 2;
    ++notes;
  }
  b += std::string("\0\xFF\x2F\0", 4);
  ++events;
  return b;
}

const Generated& generated() {
  static Generated g = [] {
    Generated out;
    out.path = (std::filesystem::temp_directory_path() / "orgue_midifile_bench.mid").string();
    std::FILE* f = std::fopen(out.path.c_str(), "wb");
    const unsigned char header[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, kTracks, 0, 192};
    std::fwrite(header, 1, sizeof header, f);
    for (int t = 0; t < kTracks; ++t) {
      const std::string b = track(t, out.events);
      const uint32_t n = static_cast<uint32_t>(b.size());
      const unsigned char chunk[] = {'M', 'T', 'r', 'k', static_cast<unsigned char>(n >> 24),
                                     static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 8),
                                     static_cast<unsigned char>(n)};
      std::fwrite(chunk, 1, sizeof chunk, f);
      std::fwrite(b.data(), 1, b.size(), f);
    }
    out.size = std::ftell(f);
    std::fclose(f);
    std::fprintf(stderr, "file: %s, %ld bytes, %ld events\n", out.path.c_str(), out.size, out.events);
    return out;
  }();
  return g;
}

size_t heapInUse() {
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

struct Count {
  long events = 0;
  size_t heapBase = 0;
  size_t heapDuringRead = 0;
};

Count& C(void* u) { return *static_cast<Count*>(u); }

MidiFileCallbacks countingCallbacks() {
  MidiFileCallbacks c;
  c.noteOn = [](void* u, long, int, int, int) { return ++C(u).events, 0; };
  c.controlChange = [](void* u, long, int, int, int) { return ++C(u).events, 0; };
  c.text = [](void* u, long, int, long, const char*) { return ++C(u).events, 0; };
  c.tempo = [](void* u, long, long) { return ++C(u).events, 0; };
  c.timeSignature = [](void* u, long, int, int, int, int) { return ++C(u).events, 0; };
  c.endOfTrack = [](void* u, long) {
    Count& n = C(u);
    // The data buffer is held from the first meta event to the end.
    const size_t now = heapInUse();
    if (now - n.heapBase > n.heapDuringRead) n.heapDuringRead = now - n.heapBase;
    return ++n.events, 0;
  };
  return c;
}

double readerSeconds = 0;  // mean of one read, for libsmf's ratio

void BM_ReadMidiFile(benchmark::State& state) {
  const Generated& g = generated();
  const MidiFileCallbacks callbacks = countingCallbacks();
  Count count;
  double total = 0;
  for (auto _ : state) {
    count.events = 0;
    const auto start = std::chrono::steady_clock::now();
    std::FILE* f = std::fopen(g.path.c_str(), "rb");
    count.heapBase = heapInUse();
    const int r = readMidiFile(&count, f, 0, callbacks);
    std::fclose(f);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (r != kMidiFileOk || count.events != g.events) {
      state.SkipWithError("wrong result or event count");
      return;
    }
  }
  readerSeconds = total / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * g.size);
  state.counters["events"] =
      benchmark::Counter(static_cast<double>(g.events) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.counters["reader_heap_bytes"] = static_cast<double>(count.heapDuringRead);
}
BENCHMARK(BM_ReadMidiFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

#ifdef ORGUE_HAVE_SMF
void BM_LibSmfLoad(benchmark::State& state) {
  const Generated& g = generated();
  double total = 0;
  size_t heap = 0;
  long events = 0;
  for (auto _ : state) {
    const size_t base = heapInUse();
    const auto start = std::chrono::steady_clock::now();
    smf_t* smf = smf_load(g.path.c_str());
    if (!smf) {
      state.SkipWithError("libsmf refused the file");
      return;
    }
    heap = heapInUse() - base;
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    events = 0;
    for (int t = 1; t <= smf->number_of_tracks; ++t) events += smf_get_track_by_number(smf, t)->number_of_events;
    // Not smf_delete: it takes the events out one at a time from the front of
    // each track's array, quadratic in the track's length (hours for this
    // file). The one loaded copy is left to the end of the process.
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * g.size);
  state.counters["events"] =
      benchmark::Counter(static_cast<double>(events) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.counters["libsmf_heap_bytes"] = static_cast<double>(heap);
  if (readerSeconds > 0) {
    state.counters["libsmf_time_over_reader"] = total / static_cast<double>(state.iterations()) / readerSeconds;
  }
}
BENCHMARK(BM_LibSmfLoad)->Unit(benchmark::kMillisecond)->Iterations(1);
#endif

}  // namespace

BENCHMARK_MAIN();
