// Pictures: the accepted BMP form, what ordinary tools write, and files that
// lie about their sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "gfx/BitmapImage.h"
#include "gfx/Display.h"
#include "organ/Organ.h"
#include "organ/StopPanel.h"
#include "support/TestSupport.h"

namespace {

void put32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A BMP file: 14 + 40 header bytes, an optional palette, then the rows.
std::vector<uint8_t> bmp(int w, int h, int bits, uint32_t imageSize, const std::vector<uint8_t>& palette,
                         const std::vector<uint8_t>& rows, uint32_t offBits = 0) {
  std::vector<uint8_t> f(54, 0);
  f[0] = 'B';
  f[1] = 'M';
  put32(f, 10, offBits ? offBits : 54 + static_cast<uint32_t>(palette.size()));
  put32(f, 14, 40);
  put32(f, 18, static_cast<uint32_t>(w));
  put32(f, 22, static_cast<uint32_t>(h));
  f[26] = 1;
  f[28] = static_cast<uint8_t>(bits);
  put32(f, 34, imageSize);
  f.insert(f.end(), palette.begin(), palette.end());
  f.insert(f.end(), rows.begin(), rows.end());
  return f;
}

TEST(Bitmap, TwentyFourBitBottomUpRowsArePadded) {
  // 2 x 2: bottom row red, green; top row blue, white. Rows of 6 bytes + 2 padding.
  std::vector<uint8_t> rows = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
  BitmapImage img;
  ASSERT_TRUE(decodeBmp(bmp(2, 2, 24, 16, {}, rows), img));
  ASSERT_EQ(img.pixelW, 2);
  ASSERT_EQ(img.pixelH, 2);
  EXPECT_EQ(img.rgb[0], 0x0000FFu);  // top-left blue
  EXPECT_EQ(img.rgb[1], 0xFFFFFFu);
  EXPECT_EQ(img.rgb[2], 0xFF0000u);  // bottom-left red
  EXPECT_EQ(img.rgb[3], 0x00FF00u);
  EXPECT_EQ(img.pixels.size(), 16u);
}

TEST(Bitmap, OrdinaryToolsTopDownPaletteAndZeroImageSize) {
  // 8-bit palette, top-down (negative height), image-size field 0.
  std::vector<uint8_t> pal = {0, 0, 0, 0, 0, 0, 255, 0};  // index 1 = red
  std::vector<uint8_t> rows = {1, 0, 0, 0, 0, 1, 0, 0};
  BitmapImage img;
  ASSERT_TRUE(decodeBmp(bmp(2, -2, 8, 0, pal, rows), img));
  ASSERT_EQ(img.pixelH, 2);
  EXPECT_EQ(img.rgb[0], 0xFF0000u);  // first file row is the top row
  EXPECT_EQ(img.rgb[1], 0u);
  EXPECT_EQ(img.rgb[3], 0xFF0000u);
}

TEST(Bitmap, HostileFilesStayInBounds) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  };
  std::vector<uint8_t> tiny = {'B', 'M', 1, 2, 3};
  Case cases[] = {
      {"header cut short", tiny},
      {"image size far beyond the file", bmp(4, 4, 24, 0x7FFFFFFF, {}, {1, 2, 3})},
      {"rows missing", bmp(64, 64, 32, 64 * 64 * 4, {}, {9, 9, 9})},
      {"palette index past the palette", bmp(1, 1, 8, 4, {0, 0, 255, 0}, {200, 0, 0, 0})},
      {"offset beyond the file", bmp(2, 2, 24, 16, {}, {}, 100000)},
      {"unknown bit count", bmp(3, 3, 13, 0, {}, {1, 2, 3, 4})},
  };
  for (auto& c : cases) {
    BitmapImage img;
    EXPECT_TRUE(decodeBmp(c.file, img)) << c.what;
    EXPECT_EQ(img.rgb.size(), static_cast<size_t>(img.pixelW) * img.pixelH) << c.what;
  }
  BitmapImage notBmp;
  EXPECT_FALSE(decodeBmp({'P', 'N', 'G'}, notBmp));
}

TEST(Bitmap, LogicalSizeAndLayout) {
  std::string dir = makeScratchDir("bitmap_layout");
  std::vector<uint8_t> rows(64 * 48 * 3, 0x40);
  std::vector<uint8_t> f = bmp(64, 48, 24, static_cast<uint32_t>(rows.size()), {}, rows);
  writeText(dir + "/k.bmp", std::string(f.begin(), f.end()));
  {
    HeadlessDisplay h(2, 1280, 720);
    BitmapImage img;
    ASSERT_EQ(loadBitmap(*h.display, img, dir + "/k.bmp", Rect{5, 0, 7, 0}), 1);
    EXPECT_EQ(img.width, 64);  // 64 * 640 / 1280 = 32, * 2
    EXPECT_EQ(img.height, 32);
    EXPECT_EQ(img.area.right, 69);
    EXPECT_EQ(img.area.bottom, 39);
  }
  {
    HeadlessDisplay h(1, 1366, 768);
    std::vector<uint8_t> r100(100 * 10 * 3, 0);
    std::vector<uint8_t> f100 = bmp(100, 10, 24, static_cast<uint32_t>(r100.size()), {}, r100);
    writeText(dir + "/w.bmp", std::string(f100.begin(), f100.end()));
    BitmapImage img;
    ASSERT_EQ(loadBitmap(*h.display, img, dir + "/w.bmp", Rect{}), 1);
    EXPECT_EQ(img.width, 46);
  }
  {
    // 60 x 40 logical pictures on a 640 x 480 surface: 5 stops, 2 columns.
    HeadlessDisplay h(1, 640, 480);
    std::vector<uint8_t> r(60 * 40 * 3, 0);
    std::vector<uint8_t> p = bmp(60, 40, 24, static_cast<uint32_t>(r.size()), {}, r);
    writeText(dir + "/s.bmp", std::string(p.begin(), p.end()));
    StopBlock block;
    block.columns = 2;
    Rect rect{10, 0, 100, 0};
    layoutStopBlock(*h.display, block, 5, dir + "/s.bmp", dir + "/s.bmp", rect, 8, 5, 0);
    const int expect[5][2] = {{10, 100}, {75, 100}, {10, 140}, {75, 140}, {10, 180}};
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(block.stops[i].buttonArea.left, expect[i][0]) << i;
      EXPECT_EQ(block.stops[i].buttonArea.top, expect[i][1]) << i;
    }
    EXPECT_EQ(block.bounds.right, 135);
    EXPECT_EQ(block.bounds.bottom, 220);
    // A stop that would end past x 640 goes back to the origin, one height below the given bottom.
    StopBlock wide;
    wide.columns = 3;
    Rect r2{550, 0, 0, 300};
    layoutStopBlock(*h.display, wide, 3, dir + "/s.bmp", dir + "/s.bmp", r2, 8, 5, 0);
    EXPECT_EQ(wide.stops[1].buttonArea.left, 550);
    EXPECT_EQ(wide.stops[1].buttonArea.top, 340);
  }
}

// A header whose size no screen can draw is a picture that cannot be read:
// loadBitmap says 0 and the image keeps its previous picture, size and place,
// as for a file that is not a BMP. Then nothing downstream (logical size,
// layout, drawing) sees the absurd numbers.
TEST(Bitmap, SizesNoScreenCanDrawAreRefused) {
  const std::string dir = makeScratchDir("bitmap_absurd");
  HeadlessDisplay h(2, 2560, 740);
  std::vector<uint8_t> rows(8 * 4 * 3, 0x40);
  const std::vector<uint8_t> good = bmp(8, 4, 24, static_cast<uint32_t>(rows.size()), {}, rows);
  writeText(dir + "/good.bmp", std::string(good.begin(), good.end()));
  const struct {
    const char* what;
    int w, h;
    uint32_t imageSize;
  } cases[] = {
      {"width beyond 16,384", 16385, 1, 64},
      {"height beyond 16,384", 1, 16385, 64},
      {"width 8,388,608", 8388608, 1, 64},
      {"negative width", -8, 4, 96},
      {"width 2,147,483,647", 0x7FFFFFFF, 1, 64},
      {"height -2,147,483,648 (top-down)", 1, INT32_MIN, 64},
      {"area beyond 64 M pixels", 16384, 16384, 64},
      // Stride times height would overflow 64 bits before any check.
      {"image size 0 with huge sides", 0x7FFFFFFF, 0x7FFFFFFF, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> f = bmp(c.w, c.h, 24, c.imageSize, {}, rows);
    writeText(dir + "/bad.bmp", std::string(f.begin(), f.end()));
    BitmapImage img;
    ASSERT_EQ(loadBitmap(*h.display, img, dir + "/good.bmp", Rect{20, 0, 30, 0}), 1);
    EXPECT_EQ(loadBitmap(*h.display, img, dir + "/bad.bmp", Rect{100, 0, 100, 0}), 0);
    EXPECT_EQ(img.face().info->width, 8);
    EXPECT_EQ(img.face().pixelW, 8);
    EXPECT_EQ(img.width, 4);  // 8 * 640 / 2560 * 2
    EXPECT_EQ(img.area.left, 20);
    EXPECT_EQ(img.area.right, 24);
    // Fresh stops whose pictures cannot be read get no size: the grid
    // stays at the origin instead of running off with an absurd width.
    StopBlock block;
    block.columns = 2;
    Rect origin{10, 0, 10, 0};
    layoutStopBlock(*h.display, block, 3, dir + "/bad.bmp", dir + "/bad.bmp", origin, 8, 5, 0);
    EXPECT_EQ(block.stops[2].buttonArea.right, 10);
    drawImage(*h.display, block.stops[2].onImage);
  }
  // Conversions to pixels never overflow, wherever a coordinate lands.
  EXPECT_EQ(h.display->toPixelX(INT32_MAX), Display::kMaxPixelCoordinate);
  EXPECT_EQ(h.display->toPixelY(INT32_MIN), -Display::kMaxPixelCoordinate);
  // The largest sizes a screen can draw load; their logical size stops at the
  // whole surface, and drawing them far off the surface is harmless.
  HeadlessDisplay tiny(8, 1, 1);
  const std::vector<uint8_t> wide = bmp(16384, 1, 24, 0, {}, {});
  writeText(dir + "/wide.bmp", std::string(wide.begin(), wide.end()));
  BitmapImage img;
  ASSERT_EQ(loadBitmap(*tiny.display, img, dir + "/wide.bmp", Rect{9999, 0, 9999, 0}), 1);
  EXPECT_EQ(img.width, 640 * 8);
  EXPECT_EQ(img.height, 480);
  drawImage(*tiny.display, img);
}

TEST(BitmapDeath, MissingPictureEndsTheProgram) {
  EXPECT_EXIT(
      {
        HeadlessDisplay h;
        BitmapImage img;
        loadBitmap(*h.display, img, "boutons\\absent.bmp", Rect{});
      },
      ::testing::ExitedWithCode(988 & 0xFF), "Erreur R.*pertoire boutons");
}

}  // namespace
