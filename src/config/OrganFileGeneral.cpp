// The head of the organ description file: ports, MIDI device names, screens,
// keyboards, the output flags, and the output ranks wired to relay cards.

#include <cstring>

#include "config/ConfigReader.h"
#include "config/OptionsFile.h"
#include "config/OrganFile.h"
#include "gfx/BitmapImage.h"
#include "gfx/Display.h"
#include "gfx/MessageBox.h"
#include "organ/Organ.h"
#include "platform/Files.h"
#include "platform/Process.h"

namespace {

// Rank pictures stand on a grid of three columns below the menu.
constexpr int kRankColumns = 3;
constexpr int kRankGridLeft = 20;
constexpr int kRankGridTop = 80;

CardType cardTypeOf(const char* word) {
  if (std::strcmp(word, "CARTE1X64") == 0) return kCard1x64;
  if (std::strcmp(word, "CARTE2X64") == 0) return kCard2x64;
  if (std::strcmp(word, "CARTE4X64") == 0) return kCard4x64;
  if (std::strcmp(word, "CARTE3X64") == 0) return kCard3x64;
  return kCardNone;
}

}  // namespace

void launchSampler() {
  // The sampler is installed beside the organ; its Windows build first, as
  // the console PC has it, then a native build, then whatever PATH offers.
  const char* candidates[] = {"GrandOrgue/bin/GrandOrgue.exe", "GrandOrgue/bin/GrandOrgue"};
  for (const char* c : candidates) {
    std::string p = platform::resolvePath(c);
    if (platform::isExecutableFile(p)) {
      platform::spawnDetached({p});
      return;
    }
  }
  platform::spawnDetached({"GrandOrgue"});
}

void readGeneralSettings(Organ& o, Display& d, ConfigReader& r) {
  // PORT_BASE must come first: searching it after PORT_BASE_HALL would find
  // it inside the longer word.
  r.findKeyword("PORT_BASE");
  o.portBase = r.readFormatted("%4X");
  // The hall's port is read past: the console drives no second port.
  r.findKeyword("PORT_BASE_HALL");
  r.readFormatted("%4X");

  // Device names start right after the colon, blanks included, and are
  // compared byte for byte with the names the devices report.
  r.findKeyword("MIDI_INPUTS:");
  r.readText(o.midiInputName, sizeof o.midiInputName);
  r.skipLine();
  r.findKeyword("MIDI_OUTPUTS:");
  r.readText(o.midiOutputName, sizeof o.midiOutputName);
  r.skipLine();

  readScreenLine(r, d);

  r.findKeyword("CLAVIERS");
  o.keyboardCount = r.readFormatted("%3d");
  r.findKeyword("DELTAXCLAV");
  o.keyboardSpacing = r.readFormatted("%3d");
  r.findKeyword("DX_DY_STOPS");
  o.stopGapX = r.readFormatted("%3d");
  o.stopGapY = r.readFormatted("%3d");
  r.findKeyword("JEUX");
  o.rankCount = r.readFormatted("%3d");
  r.skipLine();

  if (!r.findKeyword("OUTPUTDB25")) {
    showMessageBox("***OUTPUT DB25 manquant", "SORTIE DB25");
    platform::endProcess(kExitNoOutputDb25);
  }
  o.outputFlags = static_cast<uint8_t>(r.readFormatted("%4X"));
  r.skipLine();
  if (o.outputFlags & kLaunchSampler) launchSampler();

  // The key mask arrays have room for eight keyboards; ranks size m_som.
  if (o.keyboardCount < 1 || o.keyboardCount > kMaxKeyboards)
    refuseOrganValue("CLAVIERS", o.keyboardCount, 1, kMaxKeyboards);
  if (o.rankCount < 0) refuseOrganValue("JEUX", o.rankCount, 0, kMaxRanks);
}

void readOutputRanks(Organ& o, const Display& d, ConfigReader& r) {
  o.ranks.reset(new OutputRank[o.rankCount > 0 ? o.rankCount : 1]);
  const std::string onFile = buttonPicture("on.bmp");
  const std::string offFile = buttonPicture("of.bmp");
  int x = kRankGridLeft, y = kRankGridTop;
  for (int j = 0; j < o.rankCount; ++j) {
    OutputRank& rank = o.ranks[j];
    // The name, the card word and FOND are tokens: blanks around the ';'
    // become part of them.
    r.readToken(rank.rankName, kNameLength + 1);
    if (j > 0) {
      // Each place follows from the size of the previous rank's picture.
      const BitmapImage& prev = o.ranks[j - 1].onImage;
      x = (j % kRankColumns) * prev.width + kRankGridLeft;
      y = (j / kRankColumns) * prev.height + kRankGridTop;
    }
    const Rect at{x, x, y, y};
    loadBitmap(d, rank.onImage, onFile, at);
    loadBitmap(d, rank.offImage, offFile, at);
    rank.onImage.setCaption(rank.rankName);
    rank.offImage.setCaption(rank.rankName);

    char word[64];
    r.findKeyword(";");
    rank.cardAddress = r.readFormatted("%3X");
    r.findKeyword(";");
    r.readToken(word, sizeof word);
    rank.cardType = cardTypeOf(word);
    r.findKeyword(";");
    r.readToken(word, sizeof word);
    rank.foundation = std::strcmp(word, "FOND") == 0 ? 'F' : 'A';
    r.skipLine();
  }
}
