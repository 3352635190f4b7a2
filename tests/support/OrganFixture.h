// A scratch organ folder: the standard pictures under "boutons", small BMPs
// of known sizes, and an organ description file built from a base text with
// one change per case. The Display is one 640 x 480 screen, so a picture's
// pixel size is its size in logical units.
#pragma once
#include <string>

#include "support/TestSupport.h"

void writeBmp(const std::string& path, int width, int height);

// A complete organ: 3 keyboards, 4 ranks, blocks "GRAND ORGUE" (5 stops),
// "PEDALE" (1) and "TIRASSES" (2), 10 pistons, the control buttons, a
// background, the expression bar and one mixture.
extern const char* const kBaseOrgan;

// kBaseOrgan with the first occurrence of `from` replaced by `to`.
std::string organWith(const std::string& from, const std::string& to);

struct OrganFolder {
  HeadlessDisplay display{1, 640, 480};
  std::string dir;
  std::string previousDir;

  explicit OrganFolder(const std::string& name);
  ~OrganFolder();
  void write(const std::string& file, const std::string& text) const;
};
