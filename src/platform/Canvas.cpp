/*
 * Draws one window's shapes, text and pictures into a cairo image and widens damage by the box
 * each drawing touched. resize has to come first: until it has made the surface and its context,
 * drawing calls do nothing and reading calls give 0, false or null. One cairo context serves all
 * drawing and keeps its state between calls, so each drawing sets its own colour, and changes of
 * matrix, font or picture source stay between cairo_save and cairo_restore. Whatever reads pixels
 * back flushes cairo first.
 */
#include "platform/Canvas.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "platform/LargeMemory.h"
#include "platform/Text.h"

namespace platform {

namespace {

// At 4 bytes a pixel, the largest surface, 16384 by 16384, takes 1 GiB.
constexpr int kMaxSide = 16384;

cairo_surface_t* S(void* p) { return static_cast<cairo_surface_t*>(p); }
cairo_t* C(void* p) { return static_cast<cairo_t*>(p); }

void setColour(cairo_t* cr, Rgb c) {
  cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
}

// The console's face names, as fontconfig knows their metric twins.
const char* familyFor(const FontSpec& f) {
  std::string_view face = f.face;
  // The comparison is of contents and exact in case; a recognised name wins over the decorative
  // flag. A name that falls through is handed to cairo as it stands.
  if (face == "times" || face == "Times") return "Times";
  if (face == "COUR" || face == "Courier") return "Courier";
  if (f.decorative) return "serif";
  return f.face;
}

struct ScaledFont {
  cairo_font_face_t* face = nullptr;
  cairo_matrix_t matrix{};
};

using FontKey = std::tuple<std::string, int, int, int, int>;

// Fonts are made once per description and kept for the whole run, as the console's
// own font table is.
const ScaledFont& fontFor(const FontSpec& f) {
  // Shared by all canvases and without a lock, so calls must come from one thread at a time. Map
  // nodes do not move, so a returned reference outlives later insertions.
  static std::map<FontKey, ScaledFont> cache;
  FontKey key{f.face, f.height, f.width, f.weight, f.escapement};
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;

  ScaledFont sf;
  sf.face = cairo_toy_font_face_create(
      familyFor(f), CAIRO_FONT_SLANT_NORMAL,
      f.weight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  // Measure the face at 100 px, then stretch it to the cell height and the
  // average character width the console asks for.
  cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
  cairo_t* cr = cairo_create(probe);
  cairo_set_font_face(cr, sf.face);
  cairo_set_font_size(cr, 100.0);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  cairo_text_extents_t te;
  cairo_text_extents(cr, "abcdefghijklmnopqrstuvwxyz", &te);
  cairo_destroy(cr);
  cairo_surface_destroy(probe);
  double cell = fe.ascent + fe.descent;
  double avg = te.x_advance / 26.0;
  // A face 125 high at 100 px, asked for height 20, gets sy = 20 * 100 / 125 = 16; an average
  // advance of 50 asked for width 7 gets sx = 14. With a width of 0 or less, sx takes sy and the
  // face keeps its own proportions.
  double sy = cell > 0 ? f.height * 100.0 / cell : f.height;
  double sx = avg > 0 && f.width > 0 ? f.width * 100.0 / avg : sy;
  cairo_matrix_init_scale(&sf.matrix, sx, sy);
  if (f.escapement != 0) {
    cairo_matrix_t rot;
    // 900 tenths give -pi/2. Cairo's y axis points down, so the minus sign makes positive
    // escapements turn counterclockwise.
    cairo_matrix_init_rotate(&rot, -f.escapement * M_PI / 1800.0);
    // Scale first, then rotation: the other order would slant the letters whenever sx and sy
    // differ.
    cairo_matrix_multiply(&sf.matrix, &sf.matrix, &rot);
  }
  // The cache keeps the reference to the face; callers must not destroy it.
  return cache.emplace(key, sf).first->second;
}

// The font set on cr (inside the caller's cairo_save) and the text measured
// with it: drawing and measuring place text alike.
cairo_text_extents_t setFontAndMeasure(cairo_t* cr, const FontSpec& font, const std::string& utf8) {
  const ScaledFont& sf = fontFor(font);
  cairo_set_font_face(cr, sf.face);
  cairo_set_font_matrix(cr, &sf.matrix);
  cairo_text_extents_t te;
  cairo_text_extents(cr, utf8.c_str(), &te);
  return te;
}

}  // namespace

void Damage::add(int l, int t, int r, int b) {
  if (r <= l || b <= t) return;
  // The first box replaces the empty one; merging with 0, 0, 0, 0 would stretch the damage to the
  // top left corner.
  if (empty()) {
    left = l; top = t; right = r; bottom = b;
    return;
  }
  // One enclosing box is kept: two small boxes in opposite corners damage everything between them.
  left = std::min(left, l);
  top = std::min(top, t);
  right = std::max(right, r);
  bottom = std::max(bottom, b);
}

Canvas::~Canvas() {
  // The context goes before its surface, and the surface before the mapped pixels, which cairo
  // only borrows.
  if (cr_) cairo_destroy(C(cr_));
  if (surface_) cairo_surface_destroy(S(surface_));
  unmapLarge(pixels_, pixelBytes_);
}

void Canvas::resize(int width, int height) {
  width = std::clamp(width, 1, kMaxSide);
  height = std::clamp(height, 1, kMaxSide);
  // Compared after clamping, so asking for 0 matches an existing side of 1. An unchanged size
  // keeps the picture and its pending damage.
  if (surface_ && width == width_ && height == height_) return;
  if (cr_) cairo_destroy(C(cr_));
  if (surface_) cairo_surface_destroy(S(surface_));
  unmapLarge(pixels_, pixelBytes_);
  // Must be null before the size test below, which maps only large surfaces: a stale pointer would
  // be taken for the new surface's memory. A null also makes cairo allocate the pixels itself.
  pixels_ = nullptr;
  // A window's pixels in memory of their own (see LargeMemory.h); a dialog
  // or a keypad smaller than a huge page in cairo's.
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
  pixelBytes_ = static_cast<size_t>(stride) * static_cast<size_t>(height);
  if (pixelBytes_ >= kHugePage) pixels_ = mapLarge(pixelBytes_);
  surface_ = pixels_ ? cairo_image_surface_create_for_data(static_cast<unsigned char*>(pixels_),
                                                           CAIRO_FORMAT_RGB24, width, height, stride)
                     : cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cr_ = cairo_create(S(surface_));
  cairo_set_antialias(C(cr_), CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(C(cr_), 1.0);
  cairo_set_line_cap(C(cr_), CAIRO_LINE_CAP_BUTT);
  // A new cairo surface is all zeros, black already: no first paint, which
  // would touch every page of the window before anything is drawn.
  cairo_set_source_rgb(C(cr_), 0, 0, 0);
  width_ = width;
  height_ = height;
  damage.clear();
  damage.add(0, 0, width, height);
}

void Canvas::fillRect(int left, int top, int right, int bottom, Rgb colour) {
  if (!cr_ || right <= left || bottom <= top) return;
  cairo_t* cr = C(cr_);
  setColour(cr, colour);
  // Widened to double before subtracting, so extreme coordinates cannot overflow an int.
  cairo_rectangle(cr, left, top, static_cast<double>(right) - left,
                  static_cast<double>(bottom) - top);
  cairo_fill(cr);
  // A box wholly off the surface comes out inverted, such as 0 to -10, and Damage::add drops it.
  damage.add(std::max(left, 0), std::max(top, 0), std::min(right, width_),
             std::min(bottom, height_));
}

void Canvas::frameRect(int left, int top, int right, int bottom, Rgb colour) {
  if (right <= left || bottom <= top) return;
  // The four edges lie inside the box, the last row being bottom - 1; corners are painted twice in
  // the same colour.
  fillRect(left, top, right, top + 1, colour);
  fillRect(left, bottom - 1, right, bottom, colour);
  fillRect(left, top, left + 1, bottom, colour);
  fillRect(right - 1, top, right, bottom, colour);
}

namespace {
void pathThrough(cairo_t* cr, const Point* p, int n) {
  cairo_new_path(cr);
  // Half a pixel in, a pen 1 wide at x = 10 covers exactly 10 to 11 instead of straddling two
  // columns. p[0] is read unconditionally, so callers check the count first.
  cairo_move_to(cr, p[0].x + 0.5, p[0].y + 0.5);
  for (int i = 1; i < n; ++i) cairo_line_to(cr, p[i].x + 0.5, p[i].y + 0.5);
}
void damagePoints(Damage& d, const Point* p, int n, int w, int h) {
  int l = p[0].x, r = p[0].x, t = p[0].y, b = p[0].y;
  for (int i = 1; i < n; ++i) {
    l = std::min(l, p[i].x); r = std::max(r, p[i].x);
    t = std::min(t, p[i].y); b = std::max(b, p[i].y);
  }
  // One pixel of margin for the pen on each side, plus one because right and bottom are exclusive:
  // a point at x = 10 damages 9 to 12.
  d.add(std::max(l - 1, 0), std::max(t - 1, 0), std::min(r + 2, w), std::min(b + 2, h));
}
}  // namespace

void Canvas::polygon(const Point* points, int count, Rgb fill, Rgb pen) {
  if (!cr_ || count < 2) return;
  cairo_t* cr = C(cr_);
  pathThrough(cr, points, count);
  cairo_close_path(cr);
  setColour(cr, fill);
  // The path is kept for the pen, which is drawn last so that the outline lies over the fill.
  cairo_fill_preserve(cr);
  setColour(cr, pen);
  cairo_stroke(cr);
  damagePoints(damage, points, count, width_, height_);
}

void Canvas::polyline(const Point* points, int count, Rgb pen) {
  if (!cr_ || count < 2) return;
  cairo_t* cr = C(cr_);
  pathThrough(cr, points, count);
  setColour(cr, pen);
  cairo_stroke(cr);
  damagePoints(damage, points, count, width_, height_);
}

void Canvas::line(int x0, int y0, int x1, int y1, Rgb pen) {
  Point p[2] = {{x0, y0}, {x1, y1}};
  polyline(p, 2, pen);
}

void Canvas::ellipse(int left, int top, int right, int bottom, Rgb fill, Rgb pen) {
  if (!cr_ || right <= left || bottom <= top) return;
  cairo_t* cr = C(cr_);
  // For left 10 and right 21, rx is 5 and the centre 15.5, so the outline runs from 10.5 to 20.5
  // and its pen stays within the box.
  double rx = (right - left - 1) / 2.0, ry = (bottom - top - 1) / 2.0;
  // An arc joins the current point with a line: start from an empty path.
  cairo_new_path(cr);
  cairo_save(cr);
  cairo_translate(cr, left + 0.5 + rx, top + 0.5 + ry);
  // A box one pixel wide or high has a zero radius; scaling by 0 would put the context in a
  // lasting error state.
  cairo_scale(cr, rx > 0 ? rx : 0.5, ry > 0 ? ry : 0.5);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  // Restored before the stroke: the path keeps its shape, while the pen stays 1 pixel wide instead
  // of being stretched by the radii.
  cairo_restore(cr);
  setColour(cr, fill);
  cairo_fill_preserve(cr);
  setColour(cr, pen);
  cairo_stroke(cr);
  damage.add(std::max(left, 0), std::max(top, 0), std::min(right, width_),
             std::min(bottom, height_));
}

void Canvas::text(int x, int y, std::string_view cp1252, const FontSpec& font, Rgb colour,
                  TextAlign align) {
  if (!cr_ || cp1252.empty()) return;
  std::string utf8 = toUtf8(cp1252);
  cairo_t* cr = C(cr_);
  cairo_save(cr);
  const cairo_text_extents_t te = setFontAndMeasure(cr, font, utf8);
  double dx = 0, dy = 0;
  // Both advances are used so that turned text shifts along its own baseline. With x = 100 and an
  // advance of 40, Centre starts at 80 and Right at 60.
  if (align == TextAlign::Centre) { dx = -te.x_advance / 2; dy = -te.y_advance / 2; }
  if (align == TextAlign::Right) { dx = -te.x_advance; dy = -te.y_advance; }
  double ox = x + dx, oy = y + dy;
  cairo_move_to(cr, ox, oy);
  setColour(cr, colour);
  cairo_show_text(cr, utf8.c_str());
  // Showing text leaves a current point behind it, and cairo_restore does not bring back the
  // earlier path.
  cairo_new_path(cr);
  cairo_restore(cr);
  // The damage follows the ink, not the advance: bearings are offsets from the origin, y_bearing
  // being negative for ink above the baseline. Two pixels of margin are added all round.
  int l = static_cast<int>(std::floor(ox + te.x_bearing)) - 2;
  int t = static_cast<int>(std::floor(oy + te.y_bearing)) - 2;
  int r = static_cast<int>(std::ceil(ox + te.x_bearing + te.width)) + 2;
  int b = static_cast<int>(std::ceil(oy + te.y_bearing + te.height)) + 2;
  damage.add(std::max(l, 0), std::max(t, 0), std::min(r, width_), std::min(b, height_));
}

int Canvas::textWidth(std::string_view cp1252, const FontSpec& font) const {
  if (!cr_ || cp1252.empty()) return 0;
  std::string utf8 = toUtf8(cp1252);
  cairo_t* cr = C(cr_);
  cairo_save(cr);
  const cairo_text_extents_t te = setFontAndMeasure(cr, font, utf8);
  cairo_restore(cr);
  // The advance counts trailing spaces, which have no ink; the ink can reach past the advance. The
  // larger one is rounded up.
  return static_cast<int>(std::ceil(std::max(te.x_advance, te.x_bearing + te.width)));
}

void Canvas::blit(int x, int y, int width, int height, const uint32_t* pixels) {
  if (!cr_ || width <= 0 || height <= 0 || !pixels) return;
  // Cairo borrows the caller's pixels and only reads them here, hence the const_cast. Rows must be
  // packed, width * 4 bytes each.
  cairo_surface_t* src = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(pixels)), CAIRO_FORMAT_RGB24,
      width, height, width * 4);
  cairo_t* cr = C(cr_);
  cairo_save(cr);
  cairo_set_source_surface(cr, src, x, y);
  cairo_rectangle(cr, x, y, width, height);
  cairo_fill(cr);
  // Also takes the picture off the context as its source, so that nothing refers to the caller's
  // pixels after the return.
  cairo_restore(cr);
  cairo_surface_destroy(src);
  damage.add(std::max(x, 0), std::max(y, 0), std::min(x + width, width_),
             std::min(y + height, height_));
}

void Canvas::flushSurface() const {
  if (surface_) cairo_surface_flush(S(surface_));
}

uint32_t Canvas::pixel(int x, int y) const {
  if (!surface_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  flushSurface();
  const unsigned char* row = cairo_image_surface_get_data(S(surface_)) +
                             static_cast<size_t>(y) * cairo_image_surface_get_stride(S(surface_));
  uint32_t v;
  std::copy(row + x * 4, row + x * 4 + 4, reinterpret_cast<unsigned char*>(&v));
  // The top byte of an RGB24 pixel is undefined in cairo, so it is masked off.
  return v & 0x00FFFFFF;
}

bool Canvas::writePng(const std::string& path) const {
  if (!surface_) return false;
  flushSurface();
  return cairo_surface_write_to_png(S(surface_), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

// The pointer holds until resize makes another surface or the canvas is destroyed; after further
// drawing, call again for the flush.
const unsigned char* Canvas::data() const {
  if (!surface_) return nullptr;
  flushSurface();
  return cairo_image_surface_get_data(S(surface_));
}

int Canvas::stride() const {
  return surface_ ? cairo_image_surface_get_stride(S(surface_)) : 0;
}

}  // namespace platform
