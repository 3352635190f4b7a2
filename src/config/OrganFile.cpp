/*
 * Drives the reading of an organ file: one local reader is loaded, then handed through five parts
 * that fill the Organ, each going on from the cursor the last one left. A file that cannot be
 * loaded and a value out of range both end the program with the same exit code, after a message
 * box.
 */
#include "config/OrganFile.h"

#include <cstdio>

#include "config/ConfigReader.h"
#include "gfx/MessageBox.h"
#include "organ/Organ.h"
#include "platform/Process.h"
#include "platform/Text.h"

namespace {
constexpr const char* kUnreadableText = "***ERREUR FICHIER Options.wri";
constexpr const char* kUnreadableCaption = "Ouverture fichier orgue";
}  // namespace

std::string buttonPicture(const char* file) { return std::string("boutons\\") + file; }

void refuseOrganValue(const char* keyword, long long value, long long low, long long high) {
  char text[200];
  std::snprintf(text, sizeof text, "%s\n%s %lld : valeur hors limites (%lld à %lld)", kUnreadableText,
                keyword, value, low, high);
  showMessageBox(W(text), kUnreadableCaption);
  platform::endProcess(kExitOrganFileUnreadable);
}

void readOrganFile(Organ& organ, Display& display, const char* path) {
  ConfigReader reader;
  if (reader.load(path) != 0) {
    // The same words whatever file failed: the organist knows it by its path.
    showMessageBox(kUnreadableText, kUnreadableCaption);
    platform::endProcess(kExitOrganFileUnreadable);
  }
  // Reset here because readStopBlocks only adds to it, once for each block but the last.
  organ.stopCountBeforeLastBlock = 0;
  readGeneralSettings(organ, display, reader);
  readOutputRanks(organ, display, reader);
  readStopBlocks(organ, display, reader);
  readControlButtons(organ, display, reader);
  readMixtures(organ, reader);
}
