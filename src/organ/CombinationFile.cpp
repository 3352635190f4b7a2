// The combination file beside the organ file: for each of the 1000
// combinations the state byte of every stop of every block in file order,
// then the 1000 names of 64 bytes. No header: a file made for another organ
// description loads byte for byte into the wrong stops.
#include "organ/CombinationFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "gfx/MessageBox.h"
#include "midi/MidiOut.h"
#include "organ/Organ.h"
#include "platform/ExitCodes.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/Text.h"

namespace {

constexpr const char* kWarningCaption = "WARNING COMBINAISON";

// The sampler holds two sets of voices for the site the organ stands in; the
// name of combination 0 chooses one when the combinations are loaded.
constexpr const char* kSiteNordaube = "NORDAUBE";
constexpr const char* kSiteBruval = "BRUVAL";
constexpr int kProgramNordaube = 1;
constexpr int kProgramBruval = 0;

size_t storeBytes(const Organ& o) {
  return static_cast<size_t>(o.combinationCapacity) * static_cast<size_t>(o.combinationStride);
}

// The whole file as the memory holds it now.
std::vector<uint8_t> fileImage(const Organ& o) {
  const size_t store = storeBytes(o);
  const size_t names = sizeof o.combinationNames;
  std::vector<uint8_t> bytes(store + names);
  if (store > 0) std::memcpy(bytes.data(), o.combinationMemory.get(), store);
  std::memcpy(bytes.data() + store, o.combinationNames, names);
  return bytes;
}

// At power-on the output opens after the combinations are loaded: the
// change then waits for it.
void selectSite(const Organ& o) {
  const char* first = o.combinationNames[0];
  int program = -1;
  if (std::strcmp(first, kSiteNordaube) == 0) program = kProgramNordaube;
  else if (std::strcmp(first, kSiteBruval) == 0) program = kProgramBruval;
  sendProgramChangeOnceOpen(program, kProgramChannel);
}

}  // namespace

void createCombinationMemory(Organ& o) {
  o.blockOffsets.reset(new int32_t[o.blockCount > 0 ? o.blockCount : 1]);
  int32_t stride = 0;
  for (int b = 0; b < o.blockCount; ++b) {
    o.blockOffsets[b] = stride;
    stride += o.stopBlocks[b].stopCount;
  }
  o.combinationStride = stride;
  const size_t bytes = storeBytes(o);
  o.combinationMemory.reset(new uint8_t[bytes > 0 ? bytes : 1]());
}

void loadCombinationFile(Organ& o) {
  const std::string path = platform::resolvePath(o.combinationFilePath);
  FILE* f = platform::openDataFile(path, "rb");
  if (!f && errno == ENOENT) {
    showMessageBox(W("Pas de fichiers des combinaisons enregistrées : corvane vous en créée un"),
                   kWarningCaption);
    // A new file holds the empty combinations in the full layout, so the
    // next load finds exactly what this one starts with.
    const std::vector<uint8_t> empty = fileImage(o);
    if (!platform::writeFileAtomically(path, empty.data(), empty.size())) {
      platform::reportFileError(path, errno);
      platform::endProcess(kExitCreateFailed);
    }
  } else if (!f) {
    // The file is there but cannot be read: keep it for the organist to
    // repair rather than replacing it with empty combinations.
    const int error = errno;
    showMessageBox(W("Fichier des combinaisons illisible : ") + o.combinationFilePath, kWarningCaption);
    platform::reportFileError(path, error);
  } else {
    o.combinationFile = f;
    // A short file fills what it holds; the rest stays empty.
    const size_t store = storeBytes(o);
    size_t got = store > 0 ? std::fread(o.combinationMemory.get(), 1, store, f) : 0;
    if (got == store) got += std::fread(o.combinationNames, 1, sizeof o.combinationNames, f);
    std::fclose(f);
    o.combinationFile = nullptr;
    // Names are read as zero-terminated texts: the last byte stays a zero.
    for (auto& name : o.combinationNames) name[kCombinationNameSize - 1] = '\0';
  }
  // Also without a file: no name, no site, and none left waiting from the
  // organ loaded before.
  selectSite(o);
  o.combinationFileButton.setLabel(o.combinationFilePath);
}

void saveCombinationFile(Organ& o) {
  // Before the loading has made the memory (a window closed during the
  // load) there is nothing to save, and an empty save would wipe the file.
  if (!o.combinationMemory) return;
  const std::vector<uint8_t> bytes = fileImage(o);
  // The new contents go to a file beside the old one and replace it only
  // once complete: a failure or a crash leaves the previous combinations.
  const std::string path = platform::resolvePath(o.combinationFilePath);
  if (!platform::writeFileAtomically(path, bytes.data(), bytes.size())) {
    platform::reportFileError(path, errno);
    platform::endProcess(kExitSaveFailed);
  }
}
