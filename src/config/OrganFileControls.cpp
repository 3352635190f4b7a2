// The second half of the organ description file: the combination pistons,
// the console's control buttons with their pictures and places, the
// background and the expression bar; then the controls that take nothing
// from the file (ENVOI, Copy and Paste, the block cancel buttons, TACET) and
// the parallel-port register addresses.
#include <cstdio>

#include "config/ConfigReader.h"
#include "config/OrganFile.h"
#include "gfx/BitmapImage.h"
#include "gfx/MessageBox.h"
#include "organ/Organ.h"
#include "organ/StopPanel.h"

namespace {

constexpr int kPictureFileSize = 256;
constexpr int kPistonColumns = 20;
constexpr int kPistonFont = 11;
constexpr int kPistonGapX = 3;
constexpr int kPistonGapY = 0;
constexpr int kEnvoiShift = 100;     // ENVOI stands right of ENREG
constexpr int kEnvoiFont = 1;
constexpr int kCancelShiftX = 80;    // a block's cancel button, above its first stop
constexpr int kCancelShiftY = -15;

Rect at(int x, int y) { return Rect{x, x, y, y}; }

// "on" and "off" pictures: the keyword, ';', then the file name right after it.
void readPictureFiles(ConfigReader& r, char* on, char* off, bool skipAfter) {
  r.findKeyword("IMAGEON");
  r.findKeyword(";");
  r.readToken(on, kPictureFileSize);
  r.findKeyword("IMAGEOF");
  r.findKeyword(";");
  r.readToken(off, kPictureFileSize);
  if (skipAfter) r.skipLine();
}

void readPistons(Organ& o, const Display& d, ConfigReader& r) {
  if (!r.findKeyword("COMBINAISONS"))
    showMessageBox("Erreur dans le fichier .wri", "DANS RECHERCHE COMBINAISONS");
  char unused = 0;
  const int count = r.readIntWithPrefix(unused);
  if (count < 0 || count > kMaxPistons) refuseOrganValue("COMBINAISONS", count, 0, kMaxPistons);
  o.pistonCount = static_cast<uint8_t>(count);
  char on[kPictureFileSize], off[kPictureFileSize];
  readPictureFiles(r, on, off, false);
  r.findKeyword("XY0");
  StopBlock& p = o.pistonBlock;
  p.originX = r.readFormatted("%4d");
  p.originY = r.readFormatted("%4d");
  p.columns = kPistonColumns;
  // A piston that would pass the screen's right edge wraps to one picture
  // height below the top of the screen.
  Rect rect{p.originX, p.originX, p.originY, 0};
  layoutStopBlock(d, p, o.pistonCount, buttonPicture(on), buttonPicture(off), rect, kPistonFont, kPistonGapX,
                  kPistonGapY);
  // Pistons are numbered from 0, the combination each one recalls.
  for (int k = 0; k < o.pistonCount; ++k) {
    Stop& s = p.stops[k];
    std::snprintf(s.stopName, sizeof s.stopName, "%d", k);
    s.onImage.setCaption(s.stopName);
    s.offImage.setCaption(s.stopName);
    s.stopNumber = -1;
  }
}

void placeButton(const Display& d, Stop& s, const std::string& on, const std::string& off, const Rect& where) {
  s.stateByte = 0;
  loadBitmap(d, s.onImage, on, where);
  loadBitmap(d, s.offImage, off, where);
  s.buttonArea = s.onImage.area;
  s.stopNumber = -1;
  s.stopName[0] = '\0';
  s.tState = 0;
}

void readControlButton(Organ& o, const Display& d, ConfigReader& r, const char* keyword, Stop& s) {
  r.findKeyword(keyword);
  char on[kPictureFileSize], off[kPictureFileSize];
  readPictureFiles(r, on, off, true);
  r.findKeyword("XY0");
  const int x = r.readFormatted("%4d");
  const int y = r.readFormatted("%4d");
  placeButton(d, s, buttonPicture(on), buttonPicture(off), at(x, y));
}

// ENVOI takes no value from the file: it stands right of ENREG and is
// touched over ENREG's picture size, whatever its own pictures measure.
void placeEnvoi(Organ& o, const Display& d) {
  Stop& s = o.envoiButton;
  Rect a = o.enregButton.onImage.area;
  a.left += kEnvoiShift;
  a.right += kEnvoiShift;
  loadBitmap(d, s.onImage, buttonPicture("envoion70.bmp"), a);
  loadBitmap(d, s.offImage, buttonPicture("envoiof70.bmp"), a);
  s.onImage.font = kEnvoiFont;
  s.offImage.font = kEnvoiFont;
  s.onImage.setCaption("ENVOI ON");
  s.offImage.setCaption("ENVOI OFF");
  s.buttonArea = a;
}

void placeCopyPaste(Organ& o, const Display& d) {
  const std::string on = buttonPicture("bouton_sensitif_on.bmp");
  const std::string off = buttonPicture("bouton_sensitif_off.bmp");
  struct { Stop& s; int x; const char* caption; } buttons[] = {
      {o.copyButton, 350, "Copy"},
      {o.pasteButton, 400, "Paste"},
  };
  for (auto& b : buttons) {
    loadBitmap(d, b.s.onImage, on, at(b.x, 0));
    loadBitmap(d, b.s.offImage, off, at(b.x, 0));
    b.s.onImage.setCaption(b.caption);
    b.s.offImage.setCaption(b.caption);
    b.s.stopName[0] = '\0';
    b.s.stopNumber = -1;
  }
}

// The background picture is named from the working folder, not "boutons".
void readBackground(Organ& o, const Display& d, ConfigReader& r) {
  r.skipLine();
  r.findKeyword("BACKGROUND");
  r.skipLine();
  char file[kPictureFileSize];
  r.readToken(file, sizeof file);
  loadBitmap(d, o.background, file, at(400, 0));
}

void readExpression(Organ& o, ConfigReader& r) {
  // Without the keyword the bar keeps its standard place.
  if (!r.findKeyword("EXPRESSION")) return;
  Rect& a = o.expressionButton.area;
  a.left = r.readFormatted("%4d");
  a.top = r.readFormatted("%4d");
  a.right = r.readFormatted("%4d");
  a.bottom = r.readFormatted("%4d");
}

void placeBlockCancels(Organ& o, const Display& d) {
  o.blockRenvoiButtons.reset(new Stop[o.blockCount > 0 ? o.blockCount : 1]);
  const std::string on = buttonPicture("renvoi_on.bmp");
  const std::string off = buttonPicture("renvoi_of.bmp");
  for (int b = 0; b < o.blockCount; ++b) {
    const StopBlock& block = o.stopBlocks[b];
    // A block without stops puts its button where its first stop would be.
    Rect first = block.stopCount > 0 ? block.stops[0].buttonArea : at(block.originX, block.originY);
    Stop& s = o.blockRenvoiButtons[b];
    const Rect where = at(first.left + kCancelShiftX, first.top + kCancelShiftY);
    loadBitmap(d, s.onImage, on, where);
    loadBitmap(d, s.offImage, off, where);
    s.buttonArea = s.onImage.area;
  }
}

void placeTacet(Organ& o, const Display& d) {
  loadBitmap(d, o.tacetOnImage, buttonPicture("bouton_ventus_on.bmp"), at(580, 0));
  loadBitmap(d, o.tacetOffImage, buttonPicture("bouton_ventus_off.bmp"), at(580, 0));
  o.tacetOnImage.setCaption("TACET");
  o.tacetOffImage.setCaption("TACET");
}

}  // namespace

void readControlButtons(Organ& o, const Display& d, ConfigReader& r) {
  readPistons(o, d, r);
  readControlButton(o, d, r, "ENREG", o.enregButton);
  placeEnvoi(o, d);
  readControlButton(o, d, r, "RENVOI", o.renvoiButton);
  readControlButton(o, d, r, "SENSITIF", o.sensitifButton);
  readControlButton(o, d, r, "INCR", o.incrButton);
  readControlButton(o, d, r, "DECR", o.decrButton);
  placeCopyPaste(o, d);
  readBackground(o, d, r);
  readExpression(o, r);
  placeBlockCancels(o, d);
  createPulseGenerator(o);
  placeTacet(o, d);
}
