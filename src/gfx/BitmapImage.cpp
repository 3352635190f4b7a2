#include "gfx/BitmapImage.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "gfx/Display.h"
#include "gfx/MessageBox.h"
#include "platform/ExitCodes.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/Text.h"

namespace {

constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
constexpr int kMaxSide = 16384;
constexpr int64_t kMaxPixels = int64_t{1} << 26;
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;

uint32_t le32(const std::vector<uint8_t>& f, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | (at + i < f.size() ? f[at + i] : 0);
  return v;
}
uint16_t le16(const std::vector<uint8_t>& f, size_t at) {
  return static_cast<uint16_t>((at < f.size() ? f[at] : 0) | ((at + 1 < f.size() ? f[at + 1] : 0) << 8));
}

}  // namespace

void BitmapImage::setCaption(const std::string& text) {
  platform::copyBounded(caption, text);
}

bool decodeBmp(const std::vector<uint8_t>& f, BitmapImage& image, bool keepRaw) {
  if (f.size() < 2 || f[0] != 'B' || f[1] != 'M') return false;

  // Bytes the file does not supply read as zero.
  auto info = std::make_unique<BmpInfoHeader>();
  const size_t h = kFileHeaderSize;
  info->size = le32(f, h);
  info->width = static_cast<int32_t>(le32(f, h + 4));
  info->height = static_cast<int32_t>(le32(f, h + 8));
  info->planes = le16(f, h + 12);
  info->bitCount = le16(f, h + 14);
  info->compression = le32(f, h + 16);
  info->imageSize = le32(f, h + 20);
  info->xPelsPerMeter = static_cast<int32_t>(le32(f, h + 24));
  info->yPelsPerMeter = static_cast<int32_t>(le32(f, h + 28));
  info->clrUsed = le32(f, h + 32);
  info->clrImportant = le32(f, h + 36);

  // A size no screen can draw (a negative width, a side beyond 16,384
  // pixels, an area beyond 64 M pixels) is a picture that cannot be read,
  // like a file that is not a BMP: the image keeps what it had. Checked
  // before any size is computed from them.
  const int64_t w = info->width;
  const int64_t hh = info->height < 0 ? -static_cast<int64_t>(info->height) : info->height;
  if (w < 0 || w > kMaxSide || hh > kMaxSide || w * hh > kMaxPixels) return false;
  const bool topDown = info->height < 0;

  // The accepted form has its pixels right after the 40-byte header. Files
  // from ordinary tools may carry a longer header or a palette first: their
  // data offset is used when it points inside the file.
  const int bits = info->bitCount;
  const bool palette = bits == 1 || bits == 4 || bits == 8;
  uint32_t paletteCount = palette ? (info->clrUsed ? info->clrUsed : (1u << bits)) : 0;
  if (paletteCount > 256) paletteCount = 256;
  size_t headerEnd = h + std::max<uint32_t>(info->size, kInfoHeaderSize);
  size_t dataAt = kFileHeaderSize + kInfoHeaderSize;
  uint32_t offBits = le32(f, 10);
  if (info->size != kInfoHeaderSize || palette || info->compression == kBiBitfields) {
    if (offBits >= headerEnd && offBits < f.size()) dataAt = offBits;
    else dataAt = headerEnd + paletteCount * 4;
  }

  // At most 16,384 x 65,535 bits a row: no overflow below.
  const int64_t stride = ((w * bits + 31) / 32) * 4;
  size_t rawSize = info->imageSize ? info->imageSize : static_cast<size_t>(stride * hh);
  // The raw bytes are kept as stored, as far as the file holds them.
  size_t available = dataAt < f.size() ? f.size() - dataAt : 0;
  rawSize = std::min(rawSize, available);

  image.info = std::move(info);
  const uint8_t* raw = f.data() + (f.size() - available);
  if (keepRaw) image.pixels.assign(raw, raw + rawSize);
  else image.pixels.clear();

  image.rgb.clear();
  image.pixelW = static_cast<int>(w);
  image.pixelH = static_cast<int>(hh);
  const bool supported = (bits == 24 || bits == 32 || palette) &&
                         (image.info->compression == kBiRgb ||
                          (bits == 32 && image.info->compression == kBiBitfields));
  if (!supported) {
    // A form we do not decode (compressed rows): shown as a grey box of its size.
    image.rgb.assign(static_cast<size_t>(w * hh), 0x808080);
    return true;
  }

  uint32_t pal[256] = {};
  size_t palAt = headerEnd;
  for (uint32_t i = 0; i < paletteCount; ++i) {
    size_t p = palAt + i * 4;
    pal[i] = (p + 2 < f.size()) ? (uint32_t{f[p + 2]} << 16 | uint32_t{f[p + 1]} << 8 | f[p]) : 0;
  }

  image.rgb.assign(static_cast<size_t>(w * hh), 0);
  for (int64_t row = 0; row < hh; ++row) {
    int64_t srcRow = topDown ? row : hh - 1 - row;
    size_t base = static_cast<size_t>(srcRow * stride);
    uint32_t* out = image.rgb.data() + row * w;
    if ((bits == 24 || bits == 32) && base + static_cast<size_t>(w * (bits / 8)) <= rawSize) {
      // A whole row inside the file (every row of a sound file): no check
      // per pixel.
      const uint8_t* in = raw + base;
      const int step = bits / 8;
      for (int64_t x = 0; x < w; ++x, in += step) out[x] = uint32_t{in[2]} << 16 | uint32_t{in[1]} << 8 | in[0];
      continue;
    }
    for (int64_t x = 0; x < w; ++x) {
      uint32_t v = 0;
      if (bits == 24 || bits == 32) {
        size_t p = base + static_cast<size_t>(x * (bits / 8));
        if (p + 2 < rawSize) v = uint32_t{raw[p + 2]} << 16 | uint32_t{raw[p + 1]} << 8 | raw[p];
      } else {
        size_t bitPos = static_cast<size_t>(x * bits);
        size_t p = base + bitPos / 8;
        if (p < rawSize) {
          int shift = 8 - bits - static_cast<int>(bitPos % 8);
          unsigned idx = (raw[p] >> shift) & ((1u << bits) - 1);
          v = pal[idx];
        }
      }
      out[x] = v;
    }
  }
  return true;
}

namespace {

// The files decoded so far, by resolved path, for as long as an image shows
// them. Main thread only.
struct DecodedFile {
  platform::FileStamp stamp;
  std::weak_ptr<const BitmapImage> image;
};
std::unordered_map<std::string, DecodedFile> gDecodedFiles;

// The decoded picture of a file, read and decoded only when no image shows
// this version of it yet; null when the file is not a BMP file.
std::shared_ptr<const BitmapImage> decodedFile(const std::string& path) {
  const std::string resolved = platform::resolvePath(path);
  const platform::FileStamp stamp = platform::fileStamp(resolved);
  auto at = gDecodedFiles.find(resolved);
  if (at != gDecodedFiles.end() && stamp.inode != 0 && at->second.stamp == stamp) {
    if (auto shared = at->second.image.lock()) return shared;
  }
  std::vector<uint8_t> file;
  if (!platform::readFile(resolved, file)) {
    const int error = errno;
    showMessageBox(W("Erreur Répertoire boutons\nClicker sur OK pour terminer"), path);
    platform::reportFileError(resolved, error);
    platform::endProcess(kExitPictureMissing);
  }
  // Not a BMP file, or a size no screen can draw: a picture that cannot be read.
  auto image = std::make_shared<BitmapImage>();
  // The screen copy is all that is drawn: the file's bytes are not kept.
  if (!decodeBmp(file, *image, false)) return nullptr;
  gDecodedFiles[resolved] = DecodedFile{stamp, image};
  return image;
}

}  // namespace

int loadBitmap(const Display& d, BitmapImage& image, const std::string& path, const Rect& rect) {
  std::shared_ptr<const BitmapImage> decoded = decodedFile(path);
  if (!decoded) return 0;
  image.decoded = std::move(decoded);
  image.pixels.clear();
  image.rgb.clear();
  image.pixelW = 0;
  image.pixelH = 0;
  // The size as decoded, in logical units, no larger than the whole surface
  // (every screen side by side): a picture can only be shown that far, and
  // the layouts that add sizes up stay far from overflowing.
  const int64_t width = int64_t{image.face().pixelW} * d.logicalWidth / d.pixelWidth * d.screens;
  const int64_t height = int64_t{image.face().pixelH} * d.logicalHeight / d.pixelHeight;
  image.width = static_cast<int>(std::min<int64_t>(width, int64_t{d.logicalWidth} * d.screens));
  image.height = static_cast<int>(std::min<int64_t>(height, d.logicalHeight));
  image.area = rect;
  image.area.right = image.area.left + image.width;
  image.area.bottom = image.area.top + image.height;
  return 1;
}

void blitImageAt(Display& d, const BitmapImage& image, int x, int y) {
  platform::Canvas* c = d.target();
  const BitmapImage& face = image.face();
  if (!c || face.rgb.empty()) return;
  c->blit(d.toPixelX(x), d.toPixelY(y), face.pixelW, face.pixelH, face.rgb.data());
}

void blitImage(Display& d, const BitmapImage& image) { blitImageAt(d, image, image.area.left, image.area.top); }

void drawImage(Display& d, const BitmapImage& image) {
  blitImage(d, image);
  d.selectFont(image.font);
  d.setTextAlign(1);
  d.setTextColour(image.colour);
  d.drawText(image.area.left + image.width / 2, image.area.top + image.height / 3 + 10, image.caption);
}
