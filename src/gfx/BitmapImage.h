// One BMP picture: a stop's on or off face, a control button, a background.
// The file's header and pixel bytes are kept as read; a 0x00RRGGBB copy, top
// row first, is what the screen gets.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gfx/Rect.h"
#include "platform/LargeMemory.h"

struct Display;


// The 40-byte information header of a BMP file, little-endian fields.
struct BmpInfoHeader {
  uint32_t size = 0;
  int32_t width = 0;
  int32_t height = 0;
  uint16_t planes = 0;
  uint16_t bitCount = 0;
  uint32_t compression = 0;
  uint32_t imageSize = 0;
  int32_t xPelsPerMeter = 0;
  int32_t yPelsPerMeter = 0;
  uint32_t clrUsed = 0;
  uint32_t clrImportant = 0;
};

struct BitmapImage {
  std::unique_ptr<BmpInfoHeader> info = std::make_unique<BmpInfoHeader>();
  std::vector<uint8_t> pixels;        // pixel bytes exactly as stored in the file
  int width = 0;                      // logical units
  int height = 0;
  char caption[32] = {};
  Rect area;
  int font = 8;
  int colour = 14;
  // What the screen gets: pixelW x pixelH values 0x00RRGGBB, top row first.
  // A background of megabytes goes to huge pages (see LargeMemory.h).
  std::vector<uint32_t, platform::LargeAllocator<uint32_t>> rgb;
  int pixelW = 0;
  int pixelH = 0;
  // A picture loaded from a file shows the file's decoded pixels, shared by
  // every image loaded from the same file (the stops of a block all show the
  // same two pictures): its own info, pixels and rgb then stay empty.
  std::shared_ptr<const BitmapImage> decoded;

  void setCaption(const std::string& text);
  // The image that holds the pixels shown: the shared decoded file, or this
  // image itself when it was decoded or filled in place.
  const BitmapImage& face() const { return decoded ? *decoded : *this; }
};

// Decodes a BMP file held in memory into the image's header, raw pixels and
// screen copy. Accepts 24 and 32 bits (bottom-up or top-down) and 1, 4, 8-bit
// palettes; a file that lies about its sizes is read only within its bytes.
// Returns false when the bytes are not a BMP ("BM") file. Without keepRaw
// the raw pixels are not copied into the image (only the screen copy).
bool decodeBmp(const std::vector<uint8_t>& file, BitmapImage& image, bool keepRaw = true);

// 1 loaded; 0 not a BMP file (the image is unchanged). A file that cannot be
// opened shows "Erreur Répertoire boutons" and ends the program (988). Each
// file is read and decoded once while any image still shows it (a file
// changed on disk since is read again); the file's raw bytes are not kept.
// The logical size follows the display's screen settings.
int loadBitmap(const Display& d, BitmapImage& image, const std::string& path, const Rect& rect);
void blitImage(Display& d, const BitmapImage& image);
void blitImageAt(Display& d, const BitmapImage& image, int x, int y);
void drawImage(Display& d, const BitmapImage& image);
