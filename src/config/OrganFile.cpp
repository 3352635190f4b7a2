#include "config/OrganFile.h"

#include <cstdio>

#include "gfx/MessageBox.h"
#include "organ/Organ.h"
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
  endProcess(kExitOrganFileUnreadable);
}

void readOrganFile(Organ& organ, const char* path) {
  if (organ.reader.load(path) != 0) {
    // The same words whatever file failed: the organist knows it by its path.
    showMessageBox(kUnreadableText, kUnreadableCaption);
    endProcess(kExitOrganFileUnreadable);
  }
  organ.stopCountBeforeLastBlock = 0;
  readGeneralSettings(organ);
  readOutputRanks(organ);
  readStopBlocks(organ);
  readControlButtons(organ);
  readMixtures(organ);
}
