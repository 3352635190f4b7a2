// Start-up of the MIDI service chosen on the command line, and its clean end
// with the process.
#include <cstdio>
#include <string>

#include "midi/MidiIo.h"
#include "midi/MidiLog.h"
#include "platform/Process.h"

namespace {

void closeMidiAtEnd() {
  if (!gMidiIo) return;
  // The input first: no handler may run while the rest goes.
  gMidiIo->midi.stop();
  closeMidiLog();
}

}  // namespace

void startMidiService(MidiIo& io, const platform::WindowSystem& clock, platform::MidiApi api,
                      const std::string& logPath) {
  io.midi.start(api);
  if (!logPath.empty() && !openMidiLog(logPath, &clock))
    std::fprintf(stderr, "orgue : journal MIDI impossible à créer : %s\n", logPath.c_str());
  platform::atProcessEnd(closeMidiAtEnd);
}
