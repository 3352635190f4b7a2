/*
 * Turns an RTF file into plain paragraphs, wraps them to the page width and shows the result one
 * page at a time over the main window. showHelp drives it all: rtfParagraphs decodes the bytes in
 * one pass, wrap cuts each paragraph by measured width, and HelpPages holds the lines and the
 * index of the first one shown. Wrapping needs the page font selected beforehand, since widths are
 * measured with it. The viewer runs its own event loop, so it must consume the presses and keys it
 * receives before control returns to the console.
 */
#include "app/HelpViewer.h"

#include <cctype>
#include <cstdint>

#include "app/Console.h"
#include "gfx/Button.h"
#include "gfx/Display.h"
#include "platform/Files.h"
#include "platform/Text.h"

using platform::Event;
using platform::EventType;

namespace {

constexpr char kHelpFile[] = "help.rtf";

// The page: the first screen, text lines from the top, buttons at the bottom.
constexpr int kPageLeft = 10;
constexpr int kPageRight = 630;
constexpr int kFirstBaseline = 30;
constexpr int kLineStep = 16;
constexpr int kLastBaseline = 425;
constexpr int kTextFont = 10;
constexpr int kIndent = 20;  // the lines of a paragraph after its first

// Destinations whose content is not text.
bool skippedGroup(std::string_view word) {
  // Words are compared whole, and the caller asks only about the first control word of a group.
  for (std::string_view w : {"fonttbl", "colortbl", "stylesheet", "info", "pict", "header", "footer",
                             "listtable", "listoverridetable", "generator", "themedata", "latentstyles"})
    if (word == w) return true;
  return false;
}

// The character a symbol control word stands for (Windows-1252), or 0.
char symbolOf(std::string_view word) {
  if (word == "tab") return ' ';
  if (word == "bullet") return '\x95';
  if (word == "emdash") return '\x97';
  if (word == "endash") return '\x96';
  if (word == "lquote") return '\x91';
  if (word == "rquote") return '\x92';
  if (word == "ldblquote") return '\x93';
  if (word == "rdblquote") return '\x94';
  // The no-break space differs from ' ', the one character wrap cuts at, so the words it joins
  // stay on one line.
  if (word == "~") return '\xA0';
  return 0;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Cuts a paragraph into lines that fit between the page's margins.
std::vector<std::string> wrap(Display& d, const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find(' ', i);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(i, end - i);
    const std::string tried = line.empty() ? word : line + " " + word;
    // The first line has 620 units of room, later ones 600 because they are drawn indented.
    const int room = kPageRight - kPageLeft - (lines.empty() ? 0 : kIndent);
    // A word too wide for the room still gets a line of its own; testing for an empty line first
    // avoids pushing a blank one before it.
    if (!line.empty() && d.textWidth(tried) > room) {
      lines.push_back(line);
      line = word;
    } else {
      line = tried;
    }
    i = end + 1;
  }
  // Runs for empty text too, so an empty paragraph becomes one blank line on the page.
  lines.push_back(line);
  return lines;
}

struct Line {
  std::string text;
  bool continued = false;  // not the first line of its paragraph
};

struct HelpPages {
  std::vector<Line> lines;
  int first = 0;
  Button previous, next, close;

  // Counts both end baselines: (425 - 30) / 16 + 1 = 25 lines, the last at 414, clear of the
  // buttons that start at 440.
  int perPage() const { return (kLastBaseline - kFirstBaseline) / kLineStep + 1; }

  void setUp() {
    auto button = [](Button& b, const char* label, Rect area) {
      b.setLabel(label);
      b.area = area;
      b.font = kTextFont;
      b.align = 0;
      b.offColour = kBlue;
    };
    button(previous, W("< PRÉCÉDENT").c_str(), Rect{10, 150, 440, 475});
    button(next, "SUIVANT >", Rect{160, 300, 440, 475});
    button(close, "FERMER", Rect{520, 630, 440, 475});
  }

  void draw(Display& d) {
    DrawingIn main(d, kMainWindow);
    d.selectFill(kBlack);
    d.fillRect(0, 0, d.logicalWidth, d.logicalHeight);
    d.selectFont(kTextFont);
    d.setTextAlign(0);
    d.setTextColour(kWhite);
    for (int i = 0; i < perPage() && first + i < static_cast<int>(lines.size()); ++i) {
      const Line& l = lines[first + i];
      const int x = kPageLeft + (l.continued ? kIndent : 0);
      const int y = kFirstBaseline + i * kLineStep;
      d.drawTextFitted(x, y, l.text, Rect{x, kPageRight, y - kLineStep, y + 4});
    }
    // State 1 marks a direction with no page left to turn to; press makes the same tests, so the
    // two must change together.
    previous.state = first > 0 ? 0 : 1;
    next.state = first + perPage() < static_cast<int>(lines.size()) ? 0 : 1;
    previous.offColour = next.offColour = kBlue;
    previous.onColour = next.onColour = kDarkSlateGrey;
    drawButton(d, previous);
    drawButton(d, next);
    drawButton(d, close);
  }

  // True when the organist is done with the help.
  bool press(const Press& p) {
    if (hitTest(p, close.area)) return true;
    if (hitTest(p, previous.area) && first > 0) first = std::max(0, first - perPage());
    // With 60 lines, first goes 0, 25, 50 and stops there, since 50 + 25 is past the end; the last
    // page may be short.
    if (hitTest(p, next.area) && first + perPage() < static_cast<int>(lines.size())) first += perPage();
    return false;
  }
};

}  // namespace

std::vector<std::string> rtfParagraphs(std::string_view rtf) {
  std::vector<std::string> paragraphs;
  std::string current;
  // Per open group: whether its text is skipped.
  std::vector<bool> skipping{false};
  int unicodeSkip = 1;  // characters after \uN that stand in for it
  int pendingSkip = 0;
  auto emit = [&](char c) {
    if (skipping.back()) return;
    if (pendingSkip > 0) {
      --pendingSkip;
      return;
    }
    current += c;
  };
  auto endParagraph = [&] {
    if (skipping.back()) return;
    paragraphs.push_back(current);
    current.clear();
  };
  size_t i = 0;
  bool groupStart = false;
  while (i < rtf.size()) {
    const char c = rtf[i];
    if (c == '{') {
      // A nested group inherits its parent's skipping, so everything inside a font table or
      // picture stays out.
      skipping.push_back(skipping.back());
      groupStart = true;
      ++i;
      continue;
    }
    if (c == '}') {
      // The bottom entry is never popped: a surplus closing brace is ignored and skipping.back()
      // stays valid.
      if (skipping.size() > 1) skipping.pop_back();
      groupStart = false;
      ++i;
      continue;
    }
    // Raw line breaks in the file are not text; only \par and \line end a paragraph.
    if (c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    if (c != '\\') {
      groupStart = false;
      emit(c);
      ++i;
      continue;
    }
    // A control symbol or a control word.
    ++i;
    if (i >= rtf.size()) break;
    const char s = rtf[i];
    if (s == '\\' || s == '{' || s == '}') {
      emit(s);
      ++i;
      continue;
    }
    if (s == '\'') {
      const int hi = i + 1 < rtf.size() ? hexDigit(rtf[i + 1]) : -1;
      const int lo = i + 2 < rtf.size() ? hexDigit(rtf[i + 2]) : -1;
      // \'e9 gives 14 * 16 + 9 = 233, the Windows-1252 é. Bad or cut-off digits emit nothing.
      if (hi >= 0 && lo >= 0) emit(static_cast<char>(hi * 16 + lo));
      i += 3;
      continue;
    }
    if (s == '*') {
      // An optional destination the reader does not know: all of it goes.
      if (groupStart) skipping.back() = true;
      ++i;
      continue;
    }
    if (!std::isalpha(static_cast<unsigned char>(s))) {
      if (const char sym = symbolOf(std::string_view(&rtf[i], 1))) emit(sym);
      ++i;
      continue;
    }
    size_t end = i;
    while (end < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[end]))) ++end;
    const std::string_view word = rtf.substr(i, end - i);
    size_t numEnd = end;
    if (numEnd < rtf.size() && rtf[numEnd] == '-') ++numEnd;
    while (numEnd < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[numEnd]))) ++numEnd;
    const std::string number(rtf.substr(end, numEnd - end));
    i = numEnd;
    if (i < rtf.size() && rtf[i] == ' ') ++i;  // the delimiter belongs to the word
    // A destination name counts only as the first word after the opening brace.
    if (groupStart && skippedGroup(word)) skipping.back() = true;
    groupStart = false;
    if (word == "par" || word == "line") {
      endParagraph();
    } else if (word == "uc") {
      unicodeSkip = number.empty() || number == "-" ? 1 : std::stoi(number);
    } else if (word == "u") {
      const long code = number.empty() || number == "-" ? '?' : std::stol(number);
      // RTF writes the code as a signed 16-bit number: -3913 means 61623, which has no single-byte
      // form here and reads as '?'.
      const long u = code < 0 ? code + 65536 : code;
      emit(u < 256 ? static_cast<char>(u) : '?');
      pendingSkip = unicodeSkip;
    } else if (const char sym = symbolOf(word)) {
      emit(sym);
    }
  }
  // Keeps a last paragraph that no \par closes.
  if (!current.empty()) paragraphs.push_back(current);
  return paragraphs;
}

void showHelp() {
  Display& d = *gDisplay;
  std::vector<uint8_t> bytes;
  if (!platform::readFile(kHelpFile, bytes)) return;
  d.ws->log(std::string("DOCUMENTATION ") + kHelpFile);
  HelpPages pages;
  pages.setUp();
  DrawingIn main(d, kMainWindow);
  // wrap must measure with the font that draw uses, or the lines would not fit the margins.
  d.selectFont(kTextFont);
  const std::string_view rtf(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  for (const std::string& p : rtfParagraphs(rtf)) {
    bool firstLine = true;
    for (std::string& l : wrap(d, p)) {
      pages.lines.push_back(Line{std::move(l), !firstLine});
      firstLine = false;
    }
  }
  pages.draw(d);
  // Modal, as a chooser is: the pages answer touches until FERMER or Esc.
  for (;;) {
    Event e;
    if (!d.waitEvent(e)) break;
    d.dispatch(e);
    if (e.type == EventType::LeftDown && d.leftPress == 1) {
      // Cleared whichever window was touched, so the main loop does not take the same press for a
      // command.
      d.leftPress = 0;
      if (e.window == kMainWindow) {
        if (pages.press(d.press())) break;
        pages.draw(d);
      }
    } else if (e.type == EventType::RightDown) {
      // A right press left set would make the main loop wait for a register command.
      d.rightPress = 0;
    } else if (e.type == EventType::KeyDown && e.value == kKeyEsc) {
      break;
    }
  }
  // Keys typed over the help (Esc above all) are not commands to the console.
  while (d.pumpMessage(false)) {
  }
  while (!d.keyBuffer.isEmpty()) d.keyBuffer.get();
  // The pages covered the panel, so all of it has to be painted again.
  d.panelRedraw = kRedrawFull;
}
