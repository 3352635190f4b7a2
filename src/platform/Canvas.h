// One window's drawing surface: a 32-bit image held in memory and drawn with
// GDI's pixel rules (no antialiasing on shapes; a filled box covers its left
// and top edges and stops before its right and bottom edges). The windowing
// backends show it on screen or write it out as a PNG picture.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};

struct Point {
  int x = 0, y = 0;
};

// A font as the console asks for it: face name, cell height and average
// character width in pixels, weight, escapement in tenths of a degree.
struct FontSpec {
  const char* face = "times";
  int height = 20;
  int width = 7;
  int weight = 400;
  int escapement = 0;
  bool decorative = false;
};

enum class TextAlign { Left = 0, Centre = 1, Right = 2 };

// The part of a surface changed since it was last shown.
struct Damage {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
  void add(int l, int t, int r, int b);
  void clear() { left = top = right = bottom = 0; }
};

class Canvas {
 public:
  Canvas() = default;
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // (Re)creates the surface; the new pixels are black. Sizes are clamped to
  // 1..16384 so that absurd screen settings never allocate absurd memory.
  void resize(int width, int height);
  bool valid() const { return surface_ != nullptr; }
  int width() const { return width_; }
  int height() const { return height_; }

  // Pixel coordinates. A box covers [left, right) x [top, bottom); an empty or
  // inverted box draws nothing.
  void fillRect(int left, int top, int right, int bottom, Rgb colour);
  void frameRect(int left, int top, int right, int bottom, Rgb colour);
  void polygon(const Point* points, int count, Rgb fill, Rgb pen);
  void polyline(const Point* points, int count, Rgb pen);
  void line(int x0, int y0, int x1, int y1, Rgb pen);
  // Ellipse inscribed in the box [left, right) x [top, bottom).
  void ellipse(int left, int top, int right, int bottom, Rgb fill, Rgb pen);
  // Text in Windows-1252 with its reference point on the baseline.
  void text(int x, int y, std::string_view cp1252, const FontSpec& font, Rgb colour,
            TextAlign align);
  // Width in pixels that text() covers with this text, ink included; 0
  // while the surface does not exist.
  int textWidth(std::string_view cp1252, const FontSpec& font) const;
  // Copies 0x00RRGGBB pixels, top row first, at pixel (x, y), clipped to the surface.
  void blit(int x, int y, int width, int height, const uint32_t* pixels);

  // 0x00RRGGBB of one pixel; 0 outside the surface. For tests and snapshots.
  uint32_t pixel(int x, int y) const;
  bool writePng(const std::string& path) const;

  // Raw access for the presenting backend: rows of 0xAARRGGBB, stride in bytes.
  const unsigned char* data() const;
  int stride() const;

  Damage damage;

 private:
  void flushSurface() const;
  void* surface_ = nullptr;  // cairo_surface_t
  void* cr_ = nullptr;       // cairo_t
  void* pixels_ = nullptr;   // the surface's memory, mapped by the canvas
  size_t pixelBytes_ = 0;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace platform
