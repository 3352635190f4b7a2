#include "app/Options.h"

#include "app/PortDriver.h"
#include "gfx/FileChooser.h"
#include "midi/MidiIo.h"
#include "platform/Process.h"

RunOptions gRunOptions;

void startPlatformServices(const RunOptions& options) {
  // A headless run must never start real programs (the sampler, a viewer).
  if (options.headless) platform::recordSpawnsOnly(true);
  // Headless scripts answer the file choosers with "choose PATH" and "cancel".
  registerChooserScriptCommands();
  // The parallel port: backend, access log, scripted status lines.
  startPortService(options);
  // MIDI: ALSA, JACK or simulated devices, the sent-message log, the script's
  // device and message commands.
  startMidiServices(options);
}
