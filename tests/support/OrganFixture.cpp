/*
 * Gives a test an organ on disk: constructing an OrganFolder makes a scratch folder, fills it with
 * plain grey bitmaps and enters it, so relative file names resolve there until the destructor goes
 * back. No description file is written at that point; a test takes its text from organWith and
 * stores it with write. The current folder belongs to the whole process, so folders that overlap
 * in time must end in reverse order of creation.
 */
#include "OrganFixture.h"

#include <unistd.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {
// Low byte first, the order BMP headers use, whatever the host's own order; 0x1234 goes out as 34
// 12. Bits above the sixteenth are dropped.
void put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
}  // namespace

void writeBmp(const std::string& path, int width, int height) {
  // BMP rows are padded to a multiple of four bytes: 30 pixels take 90 bytes, rounded up to 92.
  const uint32_t stride = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  const uint32_t pixels = stride * static_cast<uint32_t>(height);
  std::vector<uint8_t> b{'B', 'M'};
  // The pixels start at byte 54, after a 14-byte file header and a 40-byte info header, with no
  // palette at 24 bits. A 30 x 30 picture is 92 * 30 + 54 = 2814 bytes.
  put32(b, 54 + pixels);
  put32(b, 0);
  put32(b, 54);
  put32(b, 40);
  put32(b, static_cast<uint32_t>(width));
  put32(b, static_cast<uint32_t>(height));
  put16(b, 1);
  put16(b, 24);
  put32(b, 0);
  put32(b, pixels);
  for (int i = 0; i < 4; ++i) put32(b, 0);
  // Fills row padding and pixels alike, so row order and channel order make no difference.
  b.resize(b.size() + pixels, 0x80);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                               static_cast<std::streamsize>(b.size()));
}

const char* const kBaseOrgan =
    "Orgue de test\n"
    "PORT_BASE 378\n"
    "PORT_BASE_HALL 278\n"
    "MIDI_INPUTS:Teensy MIDI\n"
    "MIDI_OUTPUTS:GrandOrgue\n"
    "ECRANS 1 640 480\n"
    "CLAVIERS 3\n"
    "DELTAXCLAV 12\n"
    "DX_DY_STOPS 5 0\n"
    "JEUX 4\n"
    "OUTPUTDB25 1\n"
    "Bourdon 8;378;CARTE1X64;FOND\n"
    "Montre 8;10F;CARTE2X64;FOND\n"
    "Nasard;37A;CARTE9X64;MIXT\n"
    "Cor; 37B;CARTE4X64; FOND\n"
    "BOUTONS BLACK\n"
    "NBLOCSBOUTONS 3\n"
    "KEYBOARD\n"
    "GRAND ORGUE\n"
    "XY0 10 100\n"
    "COL 2\n"
    "STOPNUMBER 5\n"
    "12EXT3;Montre 8;s60.bmp;s60.bmp;PRESETS:5\n"
    "13;*;s60.bmp;s60.bmp;APPEL:7\n"
    "/ un commentaire avant le jeu 14\n"
    "14;Bourdon 8;s60.bmp;s60.bmp;NB_MOVES:2\n"
    "2 0 1 1 61\n"
    "3 0 13 1 49\n"
    "15 EXT3;Prestant;s60.bmp;s60.bmp\n"
    "16;Fourniture;s60.bmp;s60.bmp\n"
    "KEYBOARD\n"
    "PEDALE\n"
    "XY0 400 100\n"
    "COL 1\n"
    "STOPNUMBER 1\n"
    "30;Soubasse;s30.bmp;s30.bmp\n"
    "KEYBOARD\n"
    "TIRASSES\n"
    "XY0 400 300\n"
    "COL 4\n"
    "STOPNUMBER 2\n"
    "40EXT2;Tirasse GO;s30.bmp;s30.bmp;NB_MOVES:1\n"
    "C1 C0 1 1 32\n"
    "41;Pos/GO;s30.bmp;s30.bmp\n"
    "COMBINAISONS 10\n"
    "IMAGEON;p40.bmp;IMAGEOF;p40.bmp\n"
    "XY0 10 300\n"
    "ENREG IMAGEON;c30.bmp;IMAGEOF;c30.bmp\n"
    "XY0 200 0\n"
    "RENVOI IMAGEON;c30.bmp;IMAGEOF;c30.bmp\n"
    "XY0 240 0\n"
    "SENSITIF IMAGEON;c30.bmp;IMAGEOF;c30.bmp\n"
    "XY0 280 0\n"
    "INCR IMAGEON;c30.bmp;IMAGEOF;c30.bmp\n"
    "XY0 320 0\n"
    "DECR IMAGEON;c30.bmp;IMAGEOF;c30.bmp\n"
    "XY0 360 0\n"
    "BACKGROUND\n"
    "fond.bmp\n"
    "EXPRESSION 590 60 620 270\n"
    "MIXTURES\n"
    "NBJEUX 1\n"
    "JEU 16 NBRANGS 2 NBNOTES 2 NBCLAV 0\n"
    "1 2 13 3 20\n"
    "2 2 14 3 21\n";

std::string organWith(const std::string& from, const std::string& to) {
  std::string text = kBaseOrgan;
  // An empty string would be found at position 0 and put `to` in front of the text; returning here
  // ignores `to`.
  if (from.empty()) return text;
  size_t at = text.find(from);
  // Names the missing text instead of returning the base unchanged, which would hide that the
  // case's change was never applied.
  if (at == std::string::npos) return "NOT IN BASE: " + from;
  return text.replace(at, from.size(), to);
}

OrganFolder::OrganFolder(const std::string& name) {
  char cwd[PATH_MAX];
  // previousDir stays empty when the starting folder is unknown, and is emptied below when
  // entering dir fails; the destructor then stays where it is.
  if (getcwd(cwd, sizeof cwd)) previousDir = cwd;
  dir = makeScratchDir(name);
  std::filesystem::create_directories(dir + "/boutons");
  const struct {
    const char* file;
    int w, h;
  } pictures[] = {
      {"on.bmp", 50, 20},           {"of.bmp", 50, 20},
      {"s60.bmp", 60, 40},          {"s30.bmp", 30, 30},
      {"extension_on.bmp", 10, 6},  {"extension_of.bmp", 10, 6},
      {"p40.bmp", 40, 20},          {"c30.bmp", 30, 20},
      {"envoion70.bmp", 70, 20},    {"envoiof70.bmp", 70, 20},
      {"bouton_sensitif_on.bmp", 40, 20}, {"bouton_sensitif_off.bmp", 40, 20},
      {"renvoi_on.bmp", 20, 10},    {"renvoi_of.bmp", 20, 10},
      {"bouton_ventus_on.bmp", 50, 20}, {"bouton_ventus_off.bmp", 50, 20},
      {"parchemin.bmp", 40, 30},    {"parchemin_off.bmp", 40, 30},
      {"parchemin_fleche_on.bmp", 40, 30}, {"parchemin_fleche_off.bmp", 40, 30},
  };
  for (const auto& p : pictures) writeBmp(dir + "/boutons/" + p.file, p.w, p.h);
  writeBmp(dir + "/fond.bmp", 100, 50);
  if (chdir(dir.c_str()) != 0) previousDir.clear();
}

OrganFolder::~OrganFolder() {
  // A failed return is ignored. The scratch folder stays on disk.
  if (!previousDir.empty() && chdir(previousDir.c_str()) != 0) {
  }
}

void OrganFolder::write(const std::string& file, const std::string& text) const {
  writeText(dir + "/" + file, text);
}
