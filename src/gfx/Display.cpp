#include "gfx/Display.h"

#include "gfx/MessageBox.h"

Display* gDisplay = nullptr;
WindowHooks gWindowHooks;
void (*gScreenRedraw)() = nullptr;

const platform::Rgb kColourTable[kColourCount] = {
    {0, 0, 0},       {0, 0, 255},     {0, 255, 0},     {0, 255, 255},
    {255, 0, 0},     {255, 0, 255},   {165, 42, 42},   {211, 211, 211},
    {47, 79, 79},    {173, 216, 230}, {32, 178, 170},  {224, 255, 255},
    {240, 128, 128}, {219, 112, 147}, {255, 255, 0},   {255, 255, 255},
};

const platform::FontSpec kFontTable[kFontCount] = {
    {"times", 20, 7, 800, 0},   {"times", 30, 7, 800, 0},   {"times", 40, 14, 800, 0},
    {"times", 60, 20, 800, 0},  {"times", 90, 40, 700, 0},  {"times", 90, 60, 400, 0},
    {"times", 40, 20, 400, 0},  {"times", 15, 6, 800, 0},   {"times", 12, 5, 400, 0},
    {"times", 14, 6, 400, 0},   {"times", 20, 7, 400, 0},   {"times", 30, 10, 400, 0},
    {"times", 20, 7, 400, 900}, {"times", 40, 14, 400, 900}, {"COUR", 15, 6, 400, 0},
    {"COUR", 15, 6, 800, 0},    {"FifthCenturyCaps", 30, 17, 400, 0, true},
    {"FifthCenturyCaps", 20, 14, 400, 0, true},
};

Display::Display(platform::WindowSystem* windows) : ws(windows) {}

// The largest surface a screen setting may ask for; beyond it the previous
// value stays, as it does for zero.
constexpr int kMaxPixels = 16384;
constexpr int kMaxScreens = 8;

void Display::setScreens(int value) {
  if (value >= 1 && value <= kMaxScreens) screens = value;
}
void Display::setPixelWidth(int value) {
  if (value >= 1 && value <= kMaxPixels) pixelWidth = value;
}
void Display::setPixelHeight(int value) {
  if (value >= 1 && value <= kMaxPixels) pixelHeight = value;
}

int Display::toLogicalX(int cx) const {
  int u = static_cast<uint16_t>(cx);
  return u * logicalWidth * screens / pixelWidth;
}
int Display::toLogicalY(int cy) const {
  int u = static_cast<uint16_t>(cy);
  return u * logicalHeight / pixelHeight;
}

platform::Canvas* Display::target() const {
  if (currentWindow < 0 || currentWindow >= kWindowCount) return nullptr;
  platform::Canvas* c = dc[currentWindow];
  // The main window's surface follows the screen settings, which the organ
  // file may change after the window exists.
  if (currentWindow == kMainWindow && c) ws->setSurfaceSize(kMainWindow, pixelWidth, pixelHeight);
  return c && c->valid() ? c : nullptr;
}

void Display::messageBox(std::string_view text, std::string_view caption) {
  if (ws) ws->messageBox(text, caption);
}

void Display::selectFont(int n) {
  if (n >= 0 && n < kFontCount) sel[currentWindow & 15].font = n;
}

void Display::setTextAlign(int mode, int) {
  if (mode >= 0 && mode <= 2) sel[currentWindow & 15].align = mode;
}

void Display::setTextColour(int c) { sel[currentWindow & 15].textColour = c & 15; }

void Display::selectFill(int c) {
  fillColour = c & 15;
  sel[currentWindow & 15].brush = fillColour;
}

void Display::selectPen(int c) {
  if (c < 0 || c >= kColourCount) return;
  sel[currentWindow & 15].pen = c;
}

void Display::drawText(int x, int y, std::string_view text) {
  platform::Canvas* c = target();
  if (!c) return;
  size_t len = text.find('\0');
  if (len != std::string_view::npos) text = text.substr(0, len);
  const Selection& s = sel[currentWindow];
  c->text(toPixelX(x), toPixelY(y), text, kFontTable[s.font], kColourTable[s.textColour],
          static_cast<platform::TextAlign>(s.align));
}

int Display::textWidth(std::string_view text) const {
  const size_t len = text.find('\0');
  if (len != std::string_view::npos) text = text.substr(0, len);
  const int px = ws->canvas[kMainWindow].textWidth(text, kFontTable[sel[currentWindow & 15].font]);
  const int per = logicalWidth * screens;
  return (px * per + pixelWidth - 1) / pixelWidth;
}

void Display::fillRect(const Rect& r) {
  platform::Canvas* c = target();
  if (!c) return;
  c->fillRect(toPixelX(r.left), toPixelY(r.top), toPixelX(r.right), toPixelY(r.bottom),
              kColourTable[fillColour]);
}

void Display::fillRect(int left, int top, int right, int bottom) {
  fillRect(Rect{left, right, top, bottom});
}

void Display::frameRect(const Rect& r) {
  platform::Canvas* c = target();
  if (!c) return;
  c->frameRect(toPixelX(r.left), toPixelY(r.top), toPixelX(r.right), toPixelY(r.bottom),
               kColourTable[fillColour]);
}

void Display::polygon(std::span<const int> xy) {
  platform::Canvas* c = target();
  int n = static_cast<int>(xy.size() / 2);
  if (!c || n < 2) return;
  if (n > kMaxPolyPoints) n = kMaxPolyPoints;
  platform::Point pts[kMaxPolyPoints];
  for (int i = 0; i < n; ++i) pts[i] = {toPixelX(xy[2 * i]), toPixelY(xy[2 * i + 1])};
  const Selection& s = sel[currentWindow];
  c->polygon(pts, n, kColourTable[fillColour], kColourTable[s.pen]);
}

void Display::polyline(std::span<const int> xy) {
  platform::Canvas* c = target();
  int n = static_cast<int>(xy.size() / 2);
  if (!c || n < 2) return;
  if (n > kMaxPolyPoints) n = kMaxPolyPoints;
  platform::Point pts[kMaxPolyPoints];
  for (int i = 0; i < n; ++i) pts[i] = {toPixelX(xy[2 * i]), toPixelY(xy[2 * i + 1])};
  c->polyline(pts, n, kColourTable[sel[currentWindow].pen]);
}

void Display::moveTo(int x, int y) {
  Selection& s = sel[currentWindow & 15];
  s.curX = toPixelX(x);
  s.curY = toPixelY(y);
}

void Display::lineTo(int x, int y) {
  Selection& s = sel[currentWindow & 15];
  int px = toPixelX(x), py = toPixelY(y);
  if (platform::Canvas* c = target()) c->line(s.curX, s.curY, px, py, kColourTable[s.pen]);
  s.curX = px;
  s.curY = py;
}

void Display::ellipse(int cx, int cy, int rx, int ry) {
  platform::Canvas* c = target();
  if (!c) return;
  c->ellipse(toPixelX(cx - rx), toPixelY(cy - ry), toPixelX(cx + rx), toPixelY(cy + ry),
             kColourTable[fillColour], kColourTable[sel[currentWindow].pen]);
}

void Display::clearWindow(WindowId n) {
  if (n < 0 || n >= kWindowCount || !dc[n] || !dc[n]->valid()) return;
  if (n == kMainWindow) ws->setSurfaceSize(kMainWindow, pixelWidth, pixelHeight);
  dc[n]->fillRect(0, 0, pixelWidth, pixelHeight, kColourTable[kBlack]);
}

void Display::drawStaff(int x, int y) {
  selectFill(15);
  setTextColour(15);
  selectPen(15);
  for (int i = 0; i < 5; ++i) {
    moveTo(x, y + 10 * i);
    lineTo(1000, y + 10 * i);
  }
}

void Display::offsetRect(Rect& r, int dx, int dy) {
  r.left += dx;
  r.right += dx;
  r.top += dy;
  r.bottom += dy;
}

void Display::placeRect(Rect& r, int x, int y) {
  r.right = x + r.right - r.left;
  r.bottom = y + r.bottom - r.top;
  r.left = x;
  r.top = y;
}

void Display::scaleRect(Rect& r, int k) {
  r.left *= k;
  r.right *= k;
  r.top *= k;
  r.bottom *= k;
}

void Display::waitForLeftDown() {
  do {
    delay(10);
  } while (pointerButtons() != 1);
}

void Display::openMainWindow() {
  // The main window shows the whole drawing surface, every screen side by side.
  if (!ws->createWindow(kMainWindow, "INIT", 0, 0, pixelWidth, pixelHeight, kColourTable[kBlack])) return;
  window[kMainWindow] = true;
  classRegistered[kMainWindow] = true;
  showWindow(kMainWindow, platform::ShowMode::Maximised);
  // The update paints at once: the main window has its context on return,
  // whatever backend shows it.
  dispatch(platform::Event{platform::EventType::Paint, kMainWindow, 0, 0, 0});
  Rect origin{0, 0, 0, 0};
  loadBitmap(arrowLeft, "flecheg.bmp", origin);
  loadBitmap(arrowRight, "fleched.bmp", origin);
  loadBitmap(arrowUp, "flecheh.bmp", origin);
  sel[kMainWindow].pen = 0;
}
