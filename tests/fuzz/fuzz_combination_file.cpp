// The combination file of the demo organ, read into the memory the organ's
// blocks give it, then recalled as the loading and the Paste button do.
#include <cstring>
#include <memory>

#include "FuzzSupport.h"
#include "app/OrganLoading.h"
#include "organ/CombinationFile.h"
#include "organ/Combinations.h"
#include "organ/Organ.h"
#include "platform/Files.h"
#include "support/TestSupport.h"
#include "app/Console.h"

namespace {
std::unique_ptr<HeadlessDisplay> gHeadless;
std::unique_ptr<Organ> gDemo;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  endProcessThrows();
  enterOrganFolder("combination_file");
  gHeadless = std::make_unique<HeadlessDisplay>(1, 640, 480);
  gDemo = std::make_unique<Organ>();
  gOrgan = gDemo.get();
  loadOrgan(*gDemo, "Options.wri");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Organ& o = *gDemo;
  writeInput(platform::resolvePath(o.combinationFilePath).c_str(), data, size);
  createCombinationMemory(o);
  std::memset(o.combinationNames, 0, sizeof o.combinationNames);
  try {
    loadCombinationFile(o);
    recallCombination(o, 0);
    recallCombination(o, kCombinationCount - 1);
    o.combinationNameButton.setLabel(
        std::string_view(o.combinationNameText, strnlen(o.combinationNameText, kCombinationNameSize)));
  } catch (const ProcessEnded&) {
  }
  return 0;
}
