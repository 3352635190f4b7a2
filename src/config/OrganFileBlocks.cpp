// The stop blocks of the organ description file: one KEYBOARD section per
// block, each stop with its number, extension boxes, caption, pictures and
// either its moves or the combination it calls; then the grid layout of the
// stop pictures and of the extension boxes under them.
#include <cstring>

#include "config/ConfigReader.h"
#include "config/OrganFile.h"
#include "gfx/BitmapImage.h"
#include "gfx/Button.h"
#include "gfx/Display.h"
#include "gfx/MessageBox.h"
#include "organ/Organ.h"
#include "platform/Process.h"
#include "platform/Text.h"

namespace {

constexpr const char* kCouplerBlockName = "TIRASSES";
constexpr uint8_t kBlackText = 0;
constexpr uint8_t kWhiteText = 15;
constexpr int kTBoxWidth = 12;
constexpr int kTBoxHeight = 7;
constexpr int kPictureFileSize = 256;

// A stop's picture files, kept between the reading of its line and the
// layout of its block.
struct StopFiles {
  char on[kPictureFileSize];
  char off[kPictureFileSize];
};

char kindOf(char prefix) { return prefix == 'C' || prefix == 'R' ? prefix : 0; }

void readMoves(ConfigReader& r, StopBlock& block, int k) {
  const int n = r.readInt();
  if (n < 0 || n > kMaxMovesPerStop) refuseOrganValue("NB_MOVES", n, 0, kMaxMovesPerStop);
  block.moveCounts[k] = n;
  block.moves[k].reset(new Move[n > 0 ? n : 1]);
  for (int i = 0; i < n; ++i) {
    Move& m = block.moves[k][i];
    // The letter right before a number marks a keyboard ('C') or a rank ('R').
    char prefix = 0;
    m.destination = r.readIntWithPrefix(prefix);
    m.destinationKind = kindOf(prefix);
    prefix = 0;
    m.source = r.readIntWithPrefix(prefix);
    m.sourceKind = kindOf(prefix);
    m.firstDestination = r.readInt();
    m.firstSource = r.readInt();
    m.count = r.readInt();
    // Kept as written, whatever it names: the routing and the controller
    // source leave out a keyboard or a rank that does not exist, and say so.
  }
}

void readStopLine(Organ& o, ConfigReader& r, StopBlock& block, int k, StopFiles& files) {
  Stop& s = block.stops[k];
  r.skipLine();
  s.stopNumber = r.readInt();
  // EXT only counts when it touches the number: "12EXT3".
  if (r.matchHere("EXT")) {
    int ext = r.readInt();
    if (ext < 0 || ext > kMaxExtensions) refuseOrganValue("EXT", ext, 0, kMaxExtensions);
    s.extCount = static_cast<uint8_t>(ext);
  }
  r.findKeyword(";");
  r.readText(s.stopName, kNameLength + 1);
  if (s.stopName[0] == '*') s.stopName[0] = '\0';  // "*": a stop without caption
  r.findKeyword(";");
  r.readToken(files.on, sizeof files.on);
  r.findKeyword(";");
  r.readToken(files.off, sizeof files.off);
  // At most one tail, and only right after the off picture.
  if (r.matchHere(";NB_MOVES:")) {
    readMoves(r, block, k);
  } else if (r.matchHere(";PRESETS:")) {
    s.presetNumber = r.readInt();
    s.stopKind = kPresetsStop;
  } else if (r.matchHere(";APPEL:")) {
    s.presetNumber = r.readInt();
    s.stopKind = kAppelStop;
  }
}

// Stops on a grid of `columns` per row from the block's origin, each spaced
// by its own picture's size and the organ's gaps; the T box hangs under the
// bottom-left corner.
void layoutBlock(Organ& o, const Display& d, StopBlock& block, const StopFiles* files) {
  const int c = block.columns ? block.columns : 1;
  const Rect origin{block.originX, block.originX, block.originY, block.originY};
  for (int i = 0; i < block.stopCount; ++i) {
    Stop& s = block.stops[i];
    loadBitmap(d, s.onImage, buttonPicture(files[i].on), origin);
    loadBitmap(d, s.offImage, buttonPicture(files[i].off), origin);
    const int w = s.onImage.width, h = s.onImage.height;
    Rect a;
    a.left = (o.stopGapX + w) * (i % c) + block.originX;
    a.top = (o.stopGapY + h) * (i / c) + block.originY;
    a.right = a.left + w;
    a.bottom = a.top + h;
    s.stateByte = 0;
    s.onImage.area = a;
    s.offImage.area = a;
    s.buttonArea = a;
    s.onImage.setCaption(s.stopName);
    s.offImage.setCaption(s.stopName);
    s.onImage.colour = kBlack;
    s.offImage.colour = kBlack;
    s.tBoxArea = Rect{a.left, a.left + kTBoxWidth, a.bottom, a.bottom + kTBoxHeight};
  }
}

void readBlock(Organ& o, const Display& d, ConfigReader& r, StopBlock& block, bool last) {
  if (!r.findKeyword("KEYBOARD"))
    showMessageBox("Erreur dans le fichier .wri", "DANS RECHERCHE KEYBOARD");
  r.skipLine();
  r.readToken(block.blockName, kNameLength + 1);
  if (std::strcmp(block.blockName, kCouplerBlockName) == 0) block.isCouplerBlock = 'T';
  r.findKeyword("XY0");
  block.originX = r.readFormatted("%3d");
  block.originY = r.readFormatted("%3d");
  r.findKeyword("COL");
  block.columns = static_cast<uint8_t>(r.readFormatted("%3d"));
  r.skipLine();
  r.findKeyword("STOPNUMBER");
  const int count = r.readFormatted("%3d");
  if (count < 0 || count > kMaxStopsPerBlock)
    refuseOrganValue("STOPNUMBER", count, 0, kMaxStopsPerBlock);
  block.createStops(count);
  if (!last) o.stopCountBeforeLastBlock += count;

  StopFiles files[kMaxStopsPerBlock];
  for (int k = 0; k < count; ++k) readStopLine(o, r, block, k, files[k]);
  layoutBlock(o, d, block, files);
}

// Boxes 1..n side by side under the stop, each the size of the box picture.
void layoutExtensionBoxes(Organ& o) {
  const int w = o.extensionOnImage.width, h = o.extensionOnImage.height;
  for (int b = 0; b < o.blockCount; ++b) {
    StopBlock& block = o.stopBlocks[b];
    for (int i = 0; i < block.stopCount; ++i) {
      Stop& s = block.stops[i];
      const int left = s.buttonArea.left, bottom = s.buttonArea.bottom;
      for (int m = 1; m <= s.extCount; ++m)
        s.extensionAreas[m - 1] = Rect{left + (m - 1) * w, left + m * w, bottom, bottom + h};
    }
  }
}

}  // namespace

void readStopBlocks(Organ& o, Display& d, ConfigReader& r) {
  if (!r.findKeyword("BOUTONS")) {
    showBanner(d, W("***ERREUR mot clé BOUTON manquant"));
    platform::endProcess(kExitNoBoutons);
  }
  r.skipToLetterOrDigit();
  char colour[64];
  r.readToken(colour, sizeof colour);
  o.buttonTextColour = std::strcmp(colour, "BLACK") == 0 ? kBlackText : kWhiteText;

  if (!r.findKeyword("NBLOCSBOUTONS")) {
    showMessageBox(W("***Mettre BLACK ou WHITE après BOUTONS"), "***ERREUR Options.wri");
    platform::endProcess(kExitNoBlockCount);
  }
  const int blocks = r.readFormatted("%3d");
  // The last block is the coupler block: an organ has at least that one.
  if (blocks < 1 || blocks > kMaxBlocks) refuseOrganValue("NBLOCSBOUTONS", blocks, 1, kMaxBlocks);
  o.blockCount = static_cast<uint8_t>(blocks);
  o.stopBlocks.reset(new StopBlock[blocks]);
  for (int b = 0; b < blocks; ++b) readBlock(o, d, r, o.stopBlocks[b], b == blocks - 1);

  // Where the box pictures stand does not matter: only their size is used.
  const Rect corner{0, 0, 0, 0};
  loadBitmap(d, o.extensionOnImage, buttonPicture("extension_on.bmp"), corner);
  loadBitmap(d, o.extensionOffImage, buttonPicture("extension_of.bmp"), corner);
  layoutExtensionBoxes(o);
}
