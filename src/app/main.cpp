// Console d'orgue: entry point. Command-line options only choose the
// platform; the organ itself is configured by the files of its folder.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/Console.h"
#include "app/Options.h"
#include "app/Script.h"
#include "gfx/Display.h"
#include "gfx/MessageBox.h"
#include "organ/CombinationFile.h"
#include "organ/Organ.h"
#include "platform/Windows.h"

namespace {

void usage() {
  std::puts(
      "Usage : orgue [options]\n"
      "  -C DOSSIER            dossier de travail (Options.wri, boutons, combinaisons)\n"
      "  --headless            sans fenêtre : services en mémoire\n"
      "  --script FICHIER      commandes de test (avec --headless)\n"
      "  --midi alsa|jack|sim  pilote MIDI (alsa par défaut ; sim en --headless)\n"
      "  --port auto|ppdev|sim|none  accès au port parallèle\n"
      "  --midi-log FICHIER    journal des messages MIDI envoyés\n"
      "  --port-log FICHIER    journal des accès au port\n"
      "  --real-time           horloge réelle en --headless\n"
      "  --help                cette aide");
}

// A library that ends the process with exit() (Xlib does when the display
// server goes away) must not lose the organist's combinations, nor run the
// window system's teardown on a dead connection, which never returns.
void onLibraryExit() {
  if (gOrgan) saveCombinationFile(*gOrgan);
  endProcess(1);
}

}  // namespace

int main(int argc, char** argv) {
  RunOptions& opt = gRunOptions;
  char launchDir[PATH_MAX] = ".";
  if (!getcwd(launchDir, sizeof launchDir)) std::strcpy(launchDir, ".");
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "orgue : valeur manquante après %s\n", a.c_str());
        std::exit(2);
      }
      out = argv[++i];
    };
    if (a == "--help" || a == "-h") {
      usage();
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
    } else {
      std::fprintf(stderr, "orgue : option inconnue : %s (voir --help)\n", a.c_str());
      return 2;
    }
  }
  auto absolute = [&](std::string& p) {
    if (!p.empty() && p[0] != '/') p = std::string(launchDir) + "/" + p;
  };
  absolute(opt.scriptPath);
  absolute(opt.midiLog);
  absolute(opt.portLog);
  if (!opt.workDir.empty() && chdir(opt.workDir.c_str()) != 0) {
    std::fprintf(stderr, "orgue : dossier de travail introuvable : %s\n", opt.workDir.c_str());
    return 2;
  }

  static platform::WindowSystem windows;
  if (opt.headless) {
    windows.startScripted(opt.realTime);
  } else {
    std::string why;
    if (!windows.startSdl(&why)) {
      std::fprintf(stderr, "orgue : aucun affichage disponible (%s) ; essayez --headless\n", why.c_str());
      return 3;
    }
  }
  static Display display(&windows);
  gDisplay = &display;

  startPlatformServices(opt);
  if (opt.headless) {
    attachScript(windows, display);
    if (!opt.scriptPath.empty() && !loadScript(opt.scriptPath, launchDir)) return 2;
    runScriptPreamble();
  }
  std::atexit(onLibraryExit);
  endProcess(runConsole());
}
