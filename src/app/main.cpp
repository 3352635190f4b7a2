// Console d'orgue: entry point. Command-line options only choose the
// platform; the organ itself is configured by the files of its folder.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/ActionCommands.h"
#include "app/CommandLine.h"
#include "app/Console.h"
#include "app/Options.h"
#include "app/OrganLoading.h"
#include "app/PortDriver.h"
#include "app/RemoteConsole.h"
#include "remote/Remote.h"
#include "app/Script.h"
#include "gfx/Display.h"
#include "midi/MidiIo.h"
#include "organ/CombinationFile.h"
#include "organ/Organ.h"
#include "organ/RelayBus.h"
#include "platform/ExitCodes.h"
#include "platform/Process.h"
#include "platform/RealTime.h"
#include "platform/Text.h"
#include "platform/Windows.h"

// The version of the tree it was built from, written at each build.
#if __has_include("OrgueVersion.h")
#include "OrgueVersion.h"
#endif
#ifndef ORGUE_VERSION
#define ORGUE_VERSION "(version inconnue)"
#endif

namespace {

// A library that ends the process with exit() (Xlib does when the display
// server goes away) must not lose the organist's combinations, nor run the
// window system's teardown on a dead connection, which never returns.
void onLibraryExit() {
  if (gOrgan) closeOrgan(*gOrgan);
  platform::endProcess(kExitLibraryExit);
}

}  // namespace

int main(int argc, char** argv) {
  RunOptions opt;
  if (!readCommandLine(argc, argv, "orgue " ORGUE_VERSION, opt)) return kExitNormal;

  // ---- The wiring: every service is made and connected here, once. ----
  static platform::WindowSystem windows;
  if (opt.headless) {
    windows.startScripted(opt.realTime);
  } else {
    std::string why;
    platform::ScreenSettings screens;
    screens.kiosk = opt.kiosk;
    screens.hidePointer = opt.hidePointer;
    if (!windows.startSdl(&why, screens)) {
      std::fprintf(stderr, "orgue : aucun affichage disponible (%s) ; essayez --headless\n", why.c_str());
      return kExitNoDisplay;
    }
  }
  static Display display(&windows);
  gDisplay = &display;
  // The engine: the organ's sounding, with a ring of requests per producer.
  static ConsoleEngine console;
  gConsole = &console;
  installConsoleHooks();
  gScreenRedraw = redrawConsoleScreens;

  // The option values, in the services' terms.
  const ServiceChoices services = chooseServices(opt);

  // Runs on the real clock ask for real-time scheduling before any MIDI
  // input opens; a refusal changes nothing but is noted once in the load log,
  // on standard error and in the system log.
  if (!opt.headless || opt.realTime) {
    const std::string refused = platform::startRealTime();
    if (!refused.empty()) {
      appendLoadLogNote(W(refused));
      platform::reportToAdministrator(refused);
    }
  }
  // A headless run must never start real programs (the sampler, a viewer,
  // the power-off).
  if (opt.headless) platform::recordSpawnsOnly(true);
  // Headless scripts answer the file choosers with "choose PATH" and "cancel".
  registerChooserScriptCommands();
  // The relay bus: its parallel port (backend, access log, scripted status
  // lines) and its timing, on the loop's clock; every organ of the run
  // drives it.
  static RelayBus relayBus;
  startPortService(relayBus, services.port, services.simPortCostNs, opt);
  connectRelayBus(relayBus);
  // MIDI: ALSA, JACK or simulated devices, the sent-message log, the script's
  // device and message commands.
  static MidiIo midi;
  gMidiIo = &midi;
  console.midi.io = &midi;
  startMidiService(midi, windows, services.midi, opt.midiLog);
  registerMidiScriptCommands();
  // "action NAME ARG…": the organ actions by name.
  registerActionScriptCommands(console.engine);

  if (opt.headless) {
    attachScript(windows, display);
    if (!opt.scriptPath.empty() && !loadScript(opt.scriptPath, opt.launchFolder)) return kExitBadOption;
    runScriptPreamble();
  }
  // The phones' remote, once the organ folder is the current folder.
  if (!opt.remote.empty()) {
    std::string why;
    if (!startConsoleRemote(opt.remote, &why)) refuseCommandLine(why);
    if (opt.headless) windows.log("REMOTE URL " + remoteUrl());
  }
  std::atexit(onLibraryExit);
  platform::endProcess(runConsole(relayBus));
}
