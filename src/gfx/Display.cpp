#include "gfx/Display.h"

#include <algorithm>
#include <string>

#include "gfx/MessageBox.h"
#include "gfx/MessageBoxDrawn.h"

WindowHooks gWindowHooks;
WaitHooks gWaitHooks;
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
  if (!ws) return;
  const bool inWindow = ws->kind == platform::WindowSystem::Kind::Sdl || drawnMessageBoxes;
  if (inWindow && window[kMainWindow] && dc[kMainWindow]) {
    runDrawnMessageBox(*this, text, caption);
    return;
  }
  // Before the main window exists: on the first screen, where it will start.
  ws->messageBox(text, caption, pixelWidth / screens, pixelHeight);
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

namespace {
// The smallest cell height text is shrunk to, in pixels: below it a label
// is no longer read at a glance on the console's screens.
constexpr int kReadableTextPx = 11;
// The cell's part above the baseline, for the faces of the font table.
constexpr int kAscentPercent = 80;
constexpr char kEllipsis[] = "\x85";  // Windows-1252
}  // namespace

void Display::drawTextFitted(int x, int y, std::string_view text, const Rect& box) {
  platform::Canvas* c = target();
  if (!c) return;
  const size_t len = text.find('\0');
  if (len != std::string_view::npos) text = text.substr(0, len);
  if (text.empty()) return;
  const Selection& s = sel[currentWindow];
  const platform::FontSpec& f = kFontTable[s.font];
  const platform::Rgb colour = kColourTable[s.textColour];
  if (f.escapement != 0) {
    drawText(x, y, text);
    return;
  }
  const int bl = toPixelX(box.left), br = toPixelX(box.right);
  const int bt = toPixelY(box.top), bb = toPixelY(box.bottom);
  const int room = std::max(1, br - bl - 2), tall = std::max(1, bb - bt);
  const int px = toPixelX(x), py = toPixelY(y);
  auto leftOf = [&](int w) { return s.align == 0 ? px : s.align == 1 ? px - w / 2 : px - w; };
  auto ascent = [](const platform::FontSpec& g) { return g.height * kAscentPercent / 100; };
  auto standsIn = [&](const platform::FontSpec& g) {
    return py - ascent(g) >= bt - 1 && py + (g.height - ascent(g)) <= bb + 1;
  };
  int w = c->textWidth(text, f);
  const int l0 = leftOf(w);
  if (l0 >= bl && l0 + w <= br && standsIn(f)) {
    c->text(px, py, text, f, colour, static_cast<platform::TextAlign>(s.align));
    return;
  }
  double k = 1.0;
  if (f.height > tall) k = static_cast<double>(tall) / f.height;
  if (w * k > room) k = static_cast<double>(room) / w;
  const int smallest = std::min(f.height, kReadableTextPx);
  if (f.height * k < smallest) k = static_cast<double>(smallest) / f.height;
  platform::FontSpec g = f;
  g.height = std::max(1, static_cast<int>(f.height * k));
  g.width = std::max(1, static_cast<int>(f.width * k + 0.5));
  std::string cut(text);
  w = c->textWidth(cut, g);
  if (w > room) {
    while (!cut.empty() && c->textWidth(cut + kEllipsis, g) > room) cut.pop_back();
    cut += kEllipsis;
    w = c->textWidth(cut, g);
  }
  const int l = std::clamp(leftOf(w), bl + 1, std::max(bl + 1, br - 1 - w));
  const int base = standsIn(g) ? py : bt + (tall - g.height) / 2 + ascent(g);
  c->text(l, base, cut, g, colour, platform::TextAlign::Left);
}

void Display::drawTextFitted(const Rect& box, std::string_view text) {
  const int align = sel[currentWindow & 15].align;
  const int x = align == 0 ? box.left + 1 : align == 1 ? (box.left + box.right) / 2 : box.right - 1;
  const platform::FontSpec& f = kFontTable[sel[currentWindow & 15].font];
  // The cell on the box's middle line, in logical units.
  const int cell = f.height * logicalHeight / pixelHeight;
  const int y = (box.top + box.bottom) / 2 + cell * (2 * kAscentPercent - 100) / 200;
  drawTextFitted(x, y, text, box);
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

void Display::waitForLeftDown() {
  constexpr int kLiftSteps = 100;  // of 10 ms
  // Each step is a pass of this modal wait: the window system hands over
  // what follows a pass (a touch's release) as it does for the main loop.
  auto step = [this] {
    ws->passCompleted();
    delay(10);
  };
  // Waits for the finger on the screen to lift, a second at most (a button
  // held down for good must not hang the screen); a new touch ends the wait
  // too (its press is then the one looked at).
  auto untilLifted = [&] {
    leftPress = 0;
    for (int i = 0; i < kLiftSteps && leftDown == 1 && leftPress == 0; ++i) {
      ws->passCompleted();
      timerExpired = 0;
      ws->startTimer(10);
      while (timerExpired == 0 && leftDown == 1 && leftPress == 0) pumpMessage(true);
      if (timerExpired == 0) ws->stopTimer();
    }
  };
  // The touch that called this screen up cannot answer it: it ends first.
  untilLifted();
  // A tap counts however short: its press is recorded even when the finger
  // is up again before the next look.
  leftPress = 0;
  heldCount = 0;
  do {
    step();
  } while (leftPress != 1 && pointerButtons() != 1);
  // The answering touch is the wait's alone: neither its press nor its
  // release may reach what the screen shows next (a piston under a banner).
  untilLifted();
  leftPress = 0;
  heldCount = 0;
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
  loadBitmap(*this, arrowLeft, "flecheg.bmp", origin);
  loadBitmap(*this, arrowRight, "fleched.bmp", origin);
  loadBitmap(*this, arrowUp, "flecheh.bmp", origin);
  sel[kMainWindow].pen = 0;
}
