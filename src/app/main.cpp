// Console d'orgue: entry point. Command-line options only choose the
// platform; the organ itself is configured by the files of its folder.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/ActionCommands.h"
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


void usage() {
  std::puts(
      "Usage : orgue [options]\n"
      "  -C DOSSIER            dossier de travail (Options.wri, boutons, combinaisons)\n"
      "  --headless            sans fenêtre : services en mémoire\n"
      "  --script FICHIER      commandes de test (avec --headless)\n"
      "  --midi alsa|jack|sim  pilote MIDI (alsa par défaut ; sim en --headless)\n"
      "  --port auto|ppdev|sim|none  accès au port parallèle (auto par défaut ; sim en --headless)\n"
      "  --port sim:1500ns     port simulé dont chaque accès coûte ce temps\n"
      "  --midi-log FICHIER    journal des messages MIDI envoyés\n"
      "  --port-log FICHIER    journal des accès au port\n"
      "  --real-time           horloge réelle en --headless (et priorités temps réel)\n"
      "  --kiosk               plein écran sans bordure sur les écrans d'Options.wri\n"
      "  --hide-pointer        pointeur caché (écrans tactiles)\n"
      "  --remote ADRESSE:PORT télécommande sur téléphone (page web), éteinte sans cette option\n"
      "  --version             nom et version\n"
      "  -h, --help            cette aide");
}

// A library that ends the process with exit() (Xlib does when the display
// server goes away) must not lose the organist's combinations, nor run the
// window system's teardown on a dead connection, which never returns.
void onLibraryExit() {
  if (gOrgan) saveCombinationFile(*gOrgan);
  platform::endProcess(kExitLibraryExit);
}

// A wrong command line: its message, then the one exit of the option checks.
[[noreturn]] void refuseOptions(const std::string& message) {
  std::fputs(message.c_str(), stderr);
  platform::endProcess(kExitBadOption);
}

std::string format(const char* pattern, const std::string& value) {
  char text[512];
  std::snprintf(text, sizeof text, pattern, value.c_str());
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  RunOptions opt;
  char launchDir[PATH_MAX] = ".";
  if (!getcwd(launchDir, sizeof launchDir)) std::strcpy(launchDir, ".");
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) refuseOptions(format("orgue : valeur manquante après %s\n", a));
      out = argv[++i];
    };
    if (a == "--help" || a == "-h") {
      usage();
      return 0;
    } else if (a == "--version") {
      std::puts("orgue " ORGUE_VERSION);
      return 0;
    } else if (a == "-C") {
      value(opt.workDir);
    } else if (a == "--headless") {
      opt.headless = true;
    } else if (a == "--script") {
      value(opt.scriptPath);
    } else if (a == "--midi") {
      value(opt.midi);
    } else if (a == "--port") {
      value(opt.port);
    } else if (a == "--midi-log") {
      value(opt.midiLog);
    } else if (a == "--port-log") {
      value(opt.portLog);
    } else if (a == "--real-time") {
      opt.realTime = true;
    } else if (a == "--kiosk") {
      opt.kiosk = true;
    } else if (a == "--hide-pointer") {
      opt.hidePointer = true;
    } else if (a == "--remote") {
      value(opt.remote);
    } else {
      refuseOptions(format("orgue : option inconnue : %s (voir --help)\n", a));
    }
  }
  auto absolute = [&](std::string& p) {
    if (!p.empty() && p[0] != '/') p = std::string(launchDir) + "/" + p;
  };
  absolute(opt.scriptPath);
  absolute(opt.midiLog);
  absolute(opt.portLog);
  if (!opt.workDir.empty() && chdir(opt.workDir.c_str()) != 0)
    refuseOptions(format("orgue : dossier de travail introuvable : %s\n", opt.workDir));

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
  installConsoleHooks();
  gScreenRedraw = redrawConsoleScreens;

  // The option values, in the services' terms.
  platform::PortChoice portChoice;
  uint32_t simPortCostNs = 0;
  platform::MidiApi midiApi;
  if (!parsePortOption(opt, portChoice, simPortCostNs))
    refuseOptions(format("orgue : --port %s inconnu (auto, ppdev, sim, sim:1500ns jusqu'à 100000ns, ou none)\n",
                         opt.port));
  if (!parseMidiOption(opt, midiApi))
    refuseOptions(format("orgue : pilote MIDI inconnu : %s (alsa, jack ou sim)\n", opt.midi));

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
  startPortService(relayBus, portChoice, simPortCostNs, opt);
  connectRelayBus(relayBus);
  // MIDI: ALSA, JACK or simulated devices, the sent-message log, the script's
  // device and message commands.
  static MidiIo midi;
  gMidiIo = &midi;
  startMidiService(midi, windows, midiApi, opt.midiLog);
  registerMidiScriptCommands();
  // "action NAME ARG…": the organ actions by name.
  registerActionScriptCommands();

  if (opt.headless) {
    attachScript(windows, display);
    if (!opt.scriptPath.empty() && !loadScript(opt.scriptPath, launchDir)) return kExitBadOption;
    runScriptPreamble();
  }
  // The phones' remote, once the organ folder is the current folder.
  if (!opt.remote.empty()) {
    std::string why;
    if (!startConsoleRemote(opt.remote, &why)) refuseOptions(why);
    if (opt.headless) windows.log("REMOTE URL " + remoteUrl());
  }
  std::atexit(onLibraryExit);
  platform::endProcess(runConsole(relayBus));
}
