// Every way an organ file ends the program: the box it shows (standard error
// in a headless run) and the exit code the parent sees.
#include <gtest/gtest.h>

#include <string>

#include "OrganFixture.h"
#include "config/OrganFile.h"
#include "organ/Organ.h"

namespace {

struct FatalCase {
  const char* name;
  const char* from;  // change to the base organ; no `to`: the file ends after `from`
  const char* to;
  int exitCode;      // the parent sees its low 8 bits
  const char* message;
};

void readAndDie(const FatalCase& c) {
  OrganFolder folder("organfile_fatal");
  // A banner waits for a touch: the organist touches the screen, then time
  // passes (a script's "touch" and "wait").
  platform::ScriptedBackend& script = folder.display.ws.scripted;
  script.feed = [&script, touched = false]() mutable {
    if (!touched) script.ready.push_back(platform::Event{platform::EventType::LeftDown, 0, 10, 10, 0});
    else script.waitRemaining = 100;
    touched = true;
    return true;
  };
  if (c.from && c.to) folder.write("orgue.wri", organWith(c.from, c.to));
  if (c.from && !c.to) {
    const std::string base = kBaseOrgan;
    folder.write("orgue.wri", base.substr(0, base.find(c.from) + std::string(c.from).size()));
  }
  Organ organ;
  readOrganFile(organ, *folder.display.display, "orgue.wri");
}

TEST(OrganFileDeathTest, MissingKeywordsAndFiles) {
  const FatalCase cases[] = {
      {"no file", nullptr, nullptr, 255, "Ouverture fichier orgue . .*ERREUR FICHIER Options.wri"},
      {"OUTPUTDB25 absent", "OUTPUTDB25 1", "SORTIES 1", 980, "SORTIE DB25 . .*OUTPUT DB25 manquant"},
      // PORT_BASE is then found inside PORT_BASE_HALL, the hall port's search
      // runs to the end, and the line skip after the MIDI input name fails.
      {"PORT_BASE_HALL written first", "PORT_BASE 378\nPORT_BASE_HALL 278\n",
       "PORT_BASE_HALL 278\nPORT_BASE 378\n", 994, "DANS bgi_alaligne"},
      {"file ends after the ranks", "37B;CARTE4X64; FOND\n", nullptr, 800, "BANNER .*BOUTON manquant"},
      {"NBLOCSBOUTONS absent", "NBLOCSBOUTONS 3", "NB 3", 801,
       "ERREUR Options.wri . .*Mettre BLACK ou WHITE"},
      // Without its own line BOUTONS is found inside NBLOCSBOUTONS, which is
      // then missing.
      {"BOUTONS line absent", "BOUTONS BLACK\n", "", 801, "Mettre BLACK ou WHITE"},
      {"KEYBOARD absent for a block", "KEYBOARD\nPEDALE", "CLAVIER\nPEDALE", 994,
       "DANS RECHERCHE KEYBOARD.*DANS bgi_alaligne"},
      {"COMBINAISONS absent", "COMBINAISONS 10", "PISTONS 10", 994,
       "DANS RECHERCHE COMBINAISONS.*DANS bgi_alaligne"},
      {"file ends inside a line skip", "JEUX 4", nullptr, 994, "DANS bgi_alaligne"},
      {"stop picture missing", "30;Soubasse;s30.bmp", "30;Soubasse;absent.bmp", 988,
       "boutons.absent.bmp . Erreur R"},
      {"background missing", "fond.bmp", "autre.bmp", 988, "autre.bmp . Erreur R"},
  };
  for (const FatalCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(readAndDie(c), ::testing::ExitedWithCode(c.exitCode & 0xFF), c.message);
  }
}

// Counts and sizes the tables cannot hold refuse the file as an unreadable
// one, with a box that names the keyword and the value. (A move or a mixture
// entry that names a keyboard, rank, key or pipe that does not exist loads:
// OrganLoadingTest.)
TEST(OrganFileDeathTest, ValuesBeyondTheFormatsLimits) {
  const FatalCase cases[] = {
      {"nine keyboards", "CLAVIERS 3", "CLAVIERS 9", 255, "CLAVIERS 9 : valeur hors limites"},
      {"no keyboard", "CLAVIERS 3", "CLAVIERS 0", 255, "CLAVIERS 0 : valeur hors limites"},
      {"negative rank count", "JEUX 4", "JEUX -5", 255, "JEUX -5 : valeur hors limites"},
      {"no block", "NBLOCSBOUTONS 3", "NBLOCSBOUTONS 0", 255, "NBLOCSBOUTONS 0 : valeur"},
      {"65 stops in a block", "STOPNUMBER 5", "STOPNUMBER 65", 255, "STOPNUMBER 65 : valeur"},
      {"seven extension boxes", "12EXT3", "12EXT7", 255, "EXT 7 : valeur hors limites .0 .* 6"},
      {"negative move count", "NB_MOVES:2", "NB_MOVES:-1", 255, "NB_MOVES -1 : valeur"},
      {"300 pistons", "COMBINAISONS 10", "COMBINAISONS 300", 255, "COMBINAISONS 300 : valeur"},
      {"5000 mixtures", "NBJEUX 1", "NBJEUX 5000", 255, "NBJEUX 5000 : valeur"},
      {"eight rank rows", "NBRANGS 2", "NBRANGS 8", 255, "NBRANGS 8 : valeur"},
      {"65 notes", "NBNOTES 2", "NBNOTES 65", 255, "NBNOTES 65 : valeur"},
  };
  for (const FatalCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(readAndDie(c), ::testing::ExitedWithCode(c.exitCode & 0xFF), c.message);
  }
}

}  // namespace
