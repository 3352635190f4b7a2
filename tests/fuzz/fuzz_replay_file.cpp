// A MIDI file handed to the replay, as a recording in the organ's folder or
// a file the phone names: read and resolved against the demo organ, then
// played through the organ actions from start to end on a clock the test
// moves, with a pause, a resume and a tempo change on the way. Whatever the
// file's notes, channels, stops and commands, nothing is read or written
// outside the organ's tables and every key the replay pressed is let go.
#include <cstdint>
#include <memory>

#include "FuzzSupport.h"
#include "app/Console.h"
#include "app/OrganLoading.h"
#include "midifile/Replay.h"
#include "organ/Organ.h"
#include "support/TestSupport.h"

namespace {
std::unique_ptr<HeadlessDisplay> gHeadless;
std::unique_ptr<Organ> gDemo;
uint64_t gClockMs = 0;
constexpr char kInput[] = "recording.mid";
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  endProcessThrows();
  enterOrganFolder("replay_file");
  gHeadless = std::make_unique<HeadlessDisplay>(1, 640, 480);
  gDemo = std::make_unique<Organ>();
  gOrgan = gDemo.get();
  loadOrgan(*gDemo, "Options.wri");
  gReplayHooks.nowMs = [] { return gClockMs; };
  gReplayHooks.logLine = [](const std::string&) {};
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Organ& o = *gDemo;
  writeInput(kInput, data, size);
  try {
    if (!replayStart(o, kInput)) return 0;
    // Through the piece in uneven steps, paused once and sped up once; a
    // recording an hour long is crossed in a few hundred steps.
    for (int step = 0; step < 400 && replayState().status != kReplayIdle; ++step) {
      gClockMs += 1 + static_cast<uint64_t>(step) * 7919u % 20000u;
      performanceStep(o);
      if (step == 3) {
        replayPause(o);
        replayResume(o);
      }
      if (step == 5) replayTempo(200);
    }
    replayStop(o);
    replayTempo(100);
  } catch (const ProcessEnded&) {
  }
  // Every key the replay held is released.
  for (int k = 0; k < o.keyboardCount && k < kKeyboardSlots; ++k)
    if (o.heldKeys[kKeysConsole][k].load(std::memory_order_relaxed) != kAllReleased) __builtin_trap();
  return 0;
}
