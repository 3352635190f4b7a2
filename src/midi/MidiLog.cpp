#include "midi/MidiLog.h"

#include <atomic>
#include <cstdio>

#include "platform/SpscRing.h"

namespace {

struct LoggedMessage {
  uint64_t ms;
  uint32_t packed;
};

std::FILE* gLog = nullptr;
std::atomic<bool> gLogging{false};
// The real clock may be read on any thread; the virtual clock only moves on
// the main thread, which leaves its latest reading here for the MIDI thread.
bool gRealClock = true;
std::atomic<uint64_t> gClockSeen{0};

// Messages the MIDI thread sent: one writer, one reader.
platform::SpscRing<LoggedMessage, 256> gRing;

// Times count from the opening of the log: the virtual clock starts at 0
// there anyway, and a real clock's origin means nothing to a reader.
uint64_t gLogStart = 0;

// The console's clock, given at opening.
const platform::WindowSystem* gClock = nullptr;

uint64_t mainClock() { return (gClock ? gClock->nowMs() : 0) - gLogStart; }

void writeLine(uint64_t ms, uint32_t packed) {
  const int length = platform::shortMessageLength(static_cast<uint8_t>(packed & 0xFF));
  if (length == 0) return;
  std::fprintf(gLog, "%llu", static_cast<unsigned long long>(ms));
  for (int i = 0; i < length; ++i) std::fprintf(gLog, " %02X", (packed >> (8 * i)) & 0xFF);
  std::fputc('\n', gLog);
}

void drainRing() {
  LoggedMessage m;
  while (gRing.take(m)) writeLine(m.ms, m.packed);
}

}  // namespace

bool openMidiLog(const std::string& path, const platform::WindowSystem* clock) {
  gLog = std::fopen(path.c_str(), "w");
  if (!gLog) return false;
  gClock = clock;
  gRealClock = !clock || clock->kind == platform::WindowSystem::Kind::Sdl || clock->scripted.realTime;
  gLogStart = 0;
  gLogStart = mainClock();
  gClockSeen.store(mainClock());
  gLogging.store(true, std::memory_order_release);
  return true;
}

void logSentMessage(platform::MidiLane lane, uint32_t packed) {
  if (!gLogging.load(std::memory_order_acquire)) return;
  if (lane == platform::kMainLane) {
    drainRing();
    writeLine(mainClock(), packed);
    std::fflush(gLog);
    return;
  }
  const uint64_t ms = gRealClock ? mainClock() : gClockSeen.load(std::memory_order_relaxed);
  // A full ring: the log loses the line, not the peer its message.
  gRing.put(LoggedMessage{ms, packed});
}

void flushMidiLog() {
  if (!gLogging.load(std::memory_order_acquire)) return;
  gClockSeen.store(mainClock(), std::memory_order_relaxed);
  if (gRing.isEmpty()) return;
  drainRing();
  std::fflush(gLog);
}

void closeMidiLog() {
  if (!gLogging.load()) return;
  drainRing();
  gLogging.store(false);
  std::fclose(gLog);
  gLog = nullptr;
}
