// Draws every picture the demo organ needs and writes them as the BMP files
// the console loads: 24 bits per pixel, bottom-up rows padded to 4 bytes, the
// 14-byte file header followed directly by the 40-byte information header
// with the image size filled in.
//
//   make_demo_pictures DIR      writes DIR/boutons/*.bmp, the three arrows
//                               and the background into DIR
//
// The pictures are made for the demo's screen line (2 screens on 2560 x 740
// pixels): one logical unit is 2 pixels wide and about 1.54 pixels high, so a
// picture of w x h pixels covers w / 2 x h * 480 / 740 units on the panel.
// Captions drawn by the console itself (stop names and numbers, piston
// numbers, ENVOI, Copy, Paste, TACET, keypad keys) are not in the pictures;
// the control buttons that get no caption carry their word in the picture.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/Canvas.h"
#include "platform/Text.h"

namespace {

struct Colour {
  float r = 0, g = 0, b = 0;
};

Colour rgb(int r, int g, int b) { return Colour{r / 255.f, g / 255.f, b / 255.f}; }
Colour mix(Colour a, Colour b, float t) {
  return Colour{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Colour scale(Colour c, float k) { return Colour{c.r * k, c.g * k, c.b * k}; }

const Colour kBlack = rgb(0, 0, 0);
const Colour kIvory = rgb(250, 243, 222);
const Colour kDimIvory = rgb(168, 160, 140);
const Colour kGold = rgb(236, 190, 70);
const Colour kDarkWood = rgb(58, 34, 22);

// A picture being drawn, top row first, with shapes smoothed by 4 x 4
// samples per pixel.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<Colour> pixels;

  Picture(int w, int h, Colour background) : width(w), height(h), pixels(size_t(w) * h, background) {}

  Colour& at(int x, int y) { return pixels[size_t(y) * width + x]; }

  // Paints the shape (inside(x, y) on pixel-centre coordinates) with the
  // colour shade(x, y), weighted by how much of each pixel it covers.
  void paint(const std::function<bool(float, float)>& inside,
             const std::function<Colour(float, float)>& shade, float opacity = 1.f) {
    constexpr int kSamples = 4;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        int hits = 0;
        for (int sy = 0; sy < kSamples; ++sy)
          for (int sx = 0; sx < kSamples; ++sx)
            if (inside(x + (sx + 0.5f) / kSamples, y + (sy + 0.5f) / kSamples)) ++hits;
        if (hits == 0) continue;
        float cover = opacity * hits / (kSamples * kSamples);
        at(x, y) = mix(at(x, y), shade(x + 0.5f, y + 0.5f), cover);
      }
  }

  void disc(float cx, float cy, float radius, const std::function<Colour(float, float)>& shade,
            float opacity = 1.f) {
    paint([=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius; },
          shade, opacity);
  }

  void roundedBox(float left, float top, float right, float bottom, float radius,
                  const std::function<Colour(float, float)>& shade) {
    paint(
        [=](float x, float y) {
          float qx = std::max({left + radius - x, 0.f, x - (right - radius)});
          float qy = std::max({top + radius - y, 0.f, y - (bottom - radius)});
          return x >= left && x <= right && y >= top && y <= bottom && qx * qx + qy * qy <= radius * radius;
        },
        shade);
  }

  void polygon(const std::vector<std::pair<float, float>>& points, Colour colour) {
    paint(
        [&](float x, float y) {
          bool in = false;
          for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            auto [xi, yi] = points[i];
            auto [xj, yj] = points[j];
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
          }
          return in;
        },
        [=](float, float) { return colour; });
  }

  // Text drawn by the console's own text path (Windows-1252 in), centred on
  // x with its baseline at y; the glyphs' grey levels give their coverage.
  void text(int x, int y, const std::string& cp1252, int pixelHeight, int averageWidth, bool bold,
            Colour colour) {
    platform::Canvas mask;
    mask.resize(width, height);
    platform::FontSpec font;
    font.face = "Liberation Sans";
    font.height = pixelHeight;
    font.width = averageWidth;
    font.weight = bold ? 700 : 400;
    mask.text(x, y, cp1252, font, platform::Rgb{255, 255, 255}, platform::TextAlign::Centre);
    for (int py = 0; py < height; ++py)
      for (int px = 0; px < width; ++px) {
        float cover = (mask.pixel(px, py) & 0xFF) / 255.f;
        if (cover > 0) at(px, py) = mix(at(px, py), colour, cover);
      }
  }
};

// Light from the upper left: a surface is brighter towards it.
std::function<Colour(float, float)> litFrom(float cx, float cy, float radius, Colour base,
                                            float strength = 0.35f) {
  return [=](float x, float y) {
    float d = ((x - cx) * -0.6f + (y - cy) * -0.8f) / radius;  // -1 .. 1, 1 towards the light
    return d >= 0 ? mix(base, rgb(255, 255, 255), d * strength * 0.6f) : scale(base, 1.f + d * strength);
  };
}

std::function<Colour(float, float)> flat(Colour c) {
  return [=](float, float) { return c; };
}

std::vector<uint8_t> bmpBytes(const Picture& p) {
  const int stride = (p.width * 3 + 3) & ~3;
  const uint32_t imageSize = uint32_t(stride) * p.height;
  const uint32_t fileSize = 14 + 40 + imageSize;
  std::vector<uint8_t> out;
  out.reserve(fileSize);
  auto u16 = [&](uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
  };
  auto u32 = [&](uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  out.push_back('B');
  out.push_back('M');
  u32(fileSize);
  u32(0);                 // reserved
  u32(14 + 40);           // pixel data offset
  u32(40);                // information header size
  u32(uint32_t(p.width));
  u32(uint32_t(p.height));  // positive: bottom-up rows
  u16(1);                 // planes
  u16(24);                // bits per pixel
  u32(0);                 // no compression
  u32(imageSize);
  u32(2835);              // 72 dots per inch
  u32(2835);
  u32(0);                 // no colour table
  u32(0);
  auto byte = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
  for (int y = p.height - 1; y >= 0; --y) {
    size_t rowStart = out.size();
    for (int x = 0; x < p.width; ++x) {
      const Colour& c = p.pixels[size_t(y) * p.width + x];
      out.push_back(byte(c.b));
      out.push_back(byte(c.g));
      out.push_back(byte(c.r));
    }
    while (out.size() - rowStart < size_t(stride)) out.push_back(0);
  }
  return out;
}

bool save(const Picture& p, const std::filesystem::path& path) {
  std::vector<uint8_t> bytes = bmpBytes(p);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = std::fclose(f) == 0 && ok;
  if (!ok) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return ok;
}

// Drawknob seen from the front: an ivory face, a thin ring in the colour of
// its family (foundations, reeds, mixtures, couplers, general pistons) and a
// turned rim. Drawn, it is lit: bright face and gilded rim; retired, it sits
// dim in a dark rim. The console writes the stop's number and name on the
// face in black, so the face stays light in both states.
Picture drawknob(Colour family, bool drawn) {
  constexpr int kW = 96, kH = 72;
  constexpr float cx = kW / 2.f, cy = kH / 2.f;
  Picture p(kW, kH, kBlack);
  if (drawn) p.disc(cx + 2, cy + 2, 35, flat(rgb(40, 30, 10)), 0.8f);  // pulled out: it casts a shadow
  p.disc(cx, cy, 35, litFrom(cx, cy, 35, drawn ? kGold : kDarkWood, 0.5f));
  p.disc(cx, cy, 32, flat(drawn ? family : scale(family, 0.55f)));
  p.disc(cx, cy, 29.5f, litFrom(cx, cy, 30, drawn ? kIvory : kDimIvory, 0.25f));
  return p;
}

// Round combination piston in a metal collar; lit red when its combination
// is the current one. The console writes the number on it in yellow.
Picture piston(bool lit) {
  constexpr int kW = 80, kH = 44;
  Picture p(kW, kH, kBlack);
  p.disc(40, 22, 20, litFrom(40, 22, 20, rgb(150, 150, 155), 0.6f));
  p.disc(40, 22, 16.5f, litFrom(40, 22, 17, lit ? rgb(205, 30, 20) : rgb(45, 40, 40), 0.4f));
  return p;
}

// Rectangular console button with its word written on it.
Picture wordButton(int w, int h, Colour face, const std::string& word, Colour ink, int fontHeight) {
  Picture p(w, h, kBlack);
  p.roundedBox(1, 1, w - 1, h - 1, 7, flat(scale(face, 0.55f)));
  p.roundedBox(3, 3, w - 3, h - 3, 5, litFrom(w / 2.f, h / 2.f, h / 2.f, face, 0.3f));
  if (!word.empty()) p.text(w / 2, h / 2 + fontHeight * 3 / 8, W(word), fontHeight, 0, true, ink);
  return p;
}

// Plain button face for the controls whose caption the console writes.
Picture plainButton(int w, int h, Colour face) { return wordButton(w, h, face, "", kBlack, 0); }

// Key of the on-screen keypad and name keyboard: a parchment tablet.
Picture parchment(bool pressed, bool backspaceArrow) {
  constexpr int kW = 100, kH = 54;
  Colour paper = pressed ? rgb(176, 118, 58) : rgb(96, 58, 30);
  Picture p(kW, kH, kBlack);
  p.roundedBox(2, 2, kW - 2, kH - 2, 6, flat(rgb(40, 24, 12)));
  p.roundedBox(4, 4, kW - 4, kH - 4, 4, litFrom(kW / 2.f, kH / 2.f, kH / 2.f, paper, 0.3f));
  if (backspaceArrow) {
    Colour ink = pressed ? kBlack : rgb(255, 255, 0);
    p.polygon({{22, 27}, {42, 14}, {42, 22}, {76, 22}, {76, 32}, {42, 32}, {42, 40}}, ink);
  }
  return p;
}

Picture arrow(char direction) {
  constexpr int kS = 32;
  Picture p(kS, kS, kBlack);
  std::vector<std::pair<float, float>> pts;
  switch (direction) {
    case 'g': pts = {{4, 16}, {16, 4}, {16, 11}, {28, 11}, {28, 21}, {16, 21}, {16, 28}}; break;
    case 'd': pts = {{28, 16}, {16, 4}, {16, 11}, {4, 11}, {4, 21}, {16, 21}, {16, 28}}; break;
    default: pts = {{16, 4}, {28, 16}, {21, 16}, {21, 28}, {11, 28}, {11, 16}, {4, 16}}; break;
  }
  p.polygon(pts, kGold);
  return p;
}

// Oak panelling: the console's case behind the stop jambs.
Picture background() {
  constexpr int kW = 64, kH = 48;
  Picture p(kW, kH, kBlack);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      float grain = 0.5f + 0.5f * std::sin(x * 0.9f + 3.f * std::sin(y * 0.21f));
      p.at(x, y) = mix(rgb(92, 58, 30), rgb(120, 80, 44), grain);
    }
  return p;
}

struct Family {
  const char* name;
  Colour colour;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path dir = argv[1];
  const fs::path boutons = dir / "boutons";
  std::error_code ec;
  fs::create_directories(boutons, ec);
  if (ec) {
    std::fprintf(stderr, "cannot create %s\n", boutons.c_str());
    return 1;
  }

  bool ok = true;
  auto pair = [&](const std::string& stem, const Picture& on, const Picture& off,
                  const char* onSuffix = "_on", const char* offSuffix = "_of") {
    ok = save(on, boutons / (stem + onSuffix + ".bmp")) && ok;
    ok = save(off, boutons / (stem + offSuffix + ".bmp")) && ok;
  };

  // Stop knobs by family; the organ file names them on each stop line.
  const Family families[] = {
      {"jeu_fond", rgb(120, 62, 36)},   // foundations and flutes: rosewood
      {"jeu_anche", rgb(190, 30, 28)},  // reeds: red, as French consoles mark them
      {"jeu_mixt", rgb(40, 120, 60)},   // mutations and mixtures
      {"tirasse", rgb(40, 80, 170)},    // couplers
      {"appel", rgb(150, 110, 30)},     // general pistons laid out as knobs
  };
  for (const Family& f : families) pair(f.name, drawknob(f.colour, true), drawknob(f.colour, false));

  // Output ranks (not drawn on the panel, one lamp per rank).
  ok = save(plainButton(64, 24, rgb(60, 200, 80)), boutons / "on.bmp") && ok;
  ok = save(plainButton(64, 24, rgb(50, 60, 50)), boutons / "of.bmp") && ok;
  // Extension boxes under a stop: small amber tabs, numbered by the console.
  pair("extension", plainButton(24, 14, rgb(240, 170, 40)), plainButton(24, 14, rgb(70, 60, 50)));
  pair("piston", piston(true), piston(false));

  // Combination controls read by the organ file, with their words.
  pair("enreg", wordButton(100, 36, rgb(210, 40, 30), "ENREG", kIvory, 15),
       wordButton(100, 36, rgb(110, 25, 20), "ENREG", kDimIvory, 15));
  pair("renvoi_general", wordButton(100, 36, rgb(90, 140, 210), "RENVOI", kIvory, 15),
       wordButton(100, 36, rgb(40, 60, 100), "RENVOI", kDimIvory, 15));
  pair("sensitif", wordButton(100, 36, rgb(230, 130, 30), "SENSITIF", kBlack, 14),
       wordButton(100, 36, rgb(80, 80, 90), "CLASSIQUE", kIvory, 14));
  pair("incr", wordButton(100, 36, rgb(40, 170, 90), "SUIVANT", kIvory, 14),
       wordButton(100, 36, rgb(25, 80, 45), "SUIVANT", kDimIvory, 14));
  pair("decr", wordButton(100, 36, rgb(40, 170, 90), "PRÉCÉDENT", kIvory, 13),
       wordButton(100, 36, rgb(25, 80, 45), "PRÉCÉDENT", kDimIvory, 13));

  // Controls at fixed names, captioned by the console.
  ok = save(plainButton(100, 36, rgb(30, 130, 60)), boutons / "envoion70.bmp") && ok;
  ok = save(plainButton(100, 36, rgb(60, 60, 70)), boutons / "envoiof70.bmp") && ok;
  pair("bouton_sensitif", plainButton(96, 36, rgb(60, 90, 200)), plainButton(96, 36, rgb(30, 40, 90)),
       "_on", "_off");
  pair("renvoi", wordButton(40, 18, rgb(220, 50, 40), "0", kIvory, 12),
       wordButton(40, 18, rgb(110, 30, 25), "0", kDimIvory, 12));
  pair("bouton_ventus", plainButton(112, 40, rgb(200, 30, 30)), plainButton(112, 40, rgb(90, 25, 25)),
       "_on", "_off");
  ok = save(parchment(true, false), boutons / "parchemin.bmp") && ok;
  ok = save(parchment(false, false), boutons / "parchemin_off.bmp") && ok;
  pair("parchemin_fleche", parchment(true, true), parchment(false, true), "_on", "_off");

  // Pictures of the working folder itself.
  ok = save(arrow('g'), dir / "flecheg.bmp") && ok;
  ok = save(arrow('d'), dir / "fleched.bmp") && ok;
  ok = save(arrow('h'), dir / "flecheh.bmp") && ok;
  ok = save(background(), dir / "fond.bmp") && ok;
  return ok ? 0 : 1;
}
