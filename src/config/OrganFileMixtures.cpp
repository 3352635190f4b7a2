// The MIXTURES section at the end of the organ description file: for some
// stop numbers, which pipe of which output rank sounds for which key, one
// rank row after another. Also the pulse generator, made at the same point of
// the loading.
#include "config/ConfigReader.h"
#include "config/OrganFile.h"
#include "gfx/Display.h"
#include "organ/Organ.h"

namespace {

// Pulse sliders, under the stop panel.
constexpr Rect kPeriodSliderArea{150, 240, 440, 460};
constexpr Rect kRatioSliderArea{245, 350, 440, 460};

void readMixture(ConfigReader& r, MixtureRecord& m) {
  m.stopNumber = r.readInt();
  r.findKeyword("NBRANGS");
  const int rows = r.readInt();
  if (rows < 0 || rows > kMixtureRows) refuseOrganValue("NBRANGS", rows, 0, kMixtureRows);
  r.findKeyword("NBNOTES");
  const int notes = r.readInt();
  if (notes < 0 || notes > kMixtureNotes) refuseOrganValue("NBNOTES", notes, 0, kMixtureNotes);
  r.findKeyword("NBCLAV");
  m.mixtureKeyboard = r.readInt();
  m.rowCount = rows;
  m.noteCount = notes;
  // Numbers are free-form here: any separators or line breaks between them.
  // Keys and pipes are 1-based in the file, 0-based in memory; the rank is
  // an index into the JEUX list as written.
  for (int j = 0; j < notes; ++j) {
    // Kept as the file gives them: the routing leaves out a key, a rank or a
    // pipe that does not exist, and the controller source writes them back
    // as read. Counted modulo 2^32 so that no number can overflow.
    const uint32_t key = static_cast<uint32_t>(r.readInt());
    m.keyPositions[j] = static_cast<uint8_t>(key - 1);
    for (int k = 0; k < rows; ++k) {
      m.rankIndexes[k][j] = r.readInt();
      m.pipeBits[k][j] = static_cast<int32_t>(static_cast<uint32_t>(r.readInt()) - 1);
    }
  }
}

}  // namespace

void readMixtures(Organ& o, ConfigReader& r) {
  r.findKeyword("MIXTURES");
  // Without NBJEUX (or without the section) the organ has no mixtures.
  if (!r.findKeyword("NBJEUX")) return;
  const int count = r.readInt();
  if (count < 0 || count > kMaxMixtures) refuseOrganValue("NBJEUX", count, 0, kMaxMixtures);
  r.skipLine();
  o.mixtureCount = count;
  o.mixtures.reset(new MixtureRecord[count > 0 ? count : 1]);
  // A missing JEU ends the section; the records left keep no rows and no
  // notes, so they never sound.
  for (int i = 0; i < count && r.findKeyword("JEU"); ++i) readMixture(r, o.mixtures[i]);
}

void createPulseGenerator(Organ& o) {
  o.pulse = std::make_unique<PulseGenerator>();
  Slider& period = o.pulse->periodSlider;
  period.area = kPeriodSliderArea;
  std::snprintf(period.title, sizeof period.title, "PERIODE CentiSecondes");
  Slider& ratio = o.pulse->ratioSlider;
  ratio.area = kRatioSliderArea;
  std::snprintf(ratio.title, sizeof ratio.title, "RATIO %%");
  // The period and threshold survive reloads; the current period restarts
  // at the new generator's first step.
  o.pulse->restartPeriod = 1;
}
