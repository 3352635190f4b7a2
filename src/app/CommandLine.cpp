/*
 * Turns argv into RunOptions in one left-to-right pass, then settles the paths and the working
 * folder. The port and MIDI words are kept as plain text during that pass and only checked by
 * chooseServices, which needs the options already filled. Every refusal goes through
 * refuseCommandLine, which never returns, so the code after a failed check can count on a good
 * value.
 */
#include "app/CommandLine.h"

#include <cstdio>

#include "platform/ExitCodes.h"
#include "platform/Files.h"
#include "platform/Process.h"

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

// The pattern must hold exactly one %s, which receives the value. A result longer than 511 bytes
// is cut, not overflowed.
std::string format(const char* pattern, const std::string& value) {
  char text[512];
  std::snprintf(text, sizeof text, pattern, value.c_str());
  return text;
}

}  // namespace

// Printed as it stands, so a % in what the user typed is harmless here; the caller supplies the
// final newline.
void refuseCommandLine(const std::string& message) {
  std::fputs(message.c_str(), stderr);
  platform::endProcess(kExitBadOption);
}

bool readCommandLine(int argc, char** argv, const char* version, RunOptions& opt) {
  opt.launchFolder = platform::currentFolder(".");
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Moves i past the word it takes, so the loop doesn't read it again as an option. That word is
    // taken whatever it looks like: "--script --kiosk" gives a script path of "--kiosk".
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) refuseCommandLine(format("orgue : valeur manquante après %s\n", a));
      out = argv[++i];
    };
    if (a == "--help" || a == "-h") {
      usage();
      return false;
    } else if (a == "--version") {
      std::puts(version);
      return false;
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
      refuseCommandLine(format("orgue : option inconnue : %s (voir --help)\n", a));
    }
  }
  // An empty path stays empty, so an option that was not given doesn't turn into the folder's
  // name. Started in /home/a, "t.txt" becomes "/home/a/t.txt".
  auto absolute = [&](std::string& p) {
    if (!p.empty() && p[0] != '/') p = opt.launchFolder + "/" + p;
  };
  absolute(opt.scriptPath);
  absolute(opt.midiLog);
  absolute(opt.portLog);
  if (!opt.workDir.empty() && !platform::enterFolder(opt.workDir))
    refuseCommandLine(format("orgue : dossier de travail introuvable : %s\n", opt.workDir));
  return true;
}

ServiceChoices chooseServices(const RunOptions& opt) {
  ServiceChoices c;
  if (!parsePortOption(opt, c.port, c.simPortCostNs))
    refuseCommandLine(format("orgue : --port %s inconnu (auto, ppdev, sim, sim:1500ns jusqu'à 100000ns, ou none)\n",
                             opt.port));
  // Reached only once the port is accepted: with both values wrong, the port alone is reported.
  if (!parseMidiOption(opt, c.midi))
    refuseCommandLine(format("orgue : pilote MIDI inconnu : %s (alsa, jack ou sim)\n", opt.midi));
  return c;
}
