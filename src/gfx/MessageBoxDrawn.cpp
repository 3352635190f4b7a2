// The message box drawn in the main window: its layout on the first screen,
// its drawing, and its own wait for OK. The main thread drives the relay
// cards, so the box never hands that thread to a toolkit's modal loop: it
// takes the window system's events itself, as the file chooser does.
#include "gfx/MessageBoxDrawn.h"

#include <algorithm>

#include "gfx/Display.h"
#include "platform/Text.h"
#include "platform/Windows.h"

using platform::Event;
using platform::EventType;

namespace {

// Layout in logical units on the first screen (640 x 480).
constexpr int kScreenMargin = 10;   // between the box and the screen's edges
constexpr int kPadding = 14;        // inside the box, around its parts
constexpr int kMinBoxWidth = 300;
constexpr int kTitleGap = 12;       // the title bar's height beyond its font's cell
constexpr int kOkWidth = 140;
constexpr int kOkHeight = 48;       // about a finger on a console touch screen
constexpr int kTitleFont = 2;
constexpr size_t kTitleLines = 2;
constexpr int kOkFont = 11;
// The text's font, and a smaller one for a text with too many lines for it.
constexpr int kTextFonts[] = {11, 10};
constexpr char kEllipsis[] = "\x85";  // Windows-1252

// Boxes opened so far: a box that finds the count moved on was covered by
// one opened over it, and draws itself again.
int gBoxesOpened = 0;

// A font's cell height in logical units, rounded up: fonts are sized in
// pixels, so it follows the screen's height.
int cellHeight(const Display& d, int font) {
  return (kFontTable[font].height * d.logicalHeight + d.pixelHeight - 1) / d.pixelHeight;
}

// The longest head of word, one character at least, no wider than width.
size_t headThatFits(Display& d, std::string_view word, int width) {
  size_t n = 1;
  while (n < word.size() && d.textWidth(word.substr(0, n + 1)) <= width) ++n;
  return n;
}

// The text in lines no wider than width in the current font, at most
// maxLines of them (the last then ends with an ellipsis). False when the
// text needed more.
bool wrapText(Display& d, std::string_view text, int width, size_t maxLines, std::vector<std::string>& lines) {
  lines.clear();
  bool fits = true;
  auto push = [&](std::string line) {
    if (lines.size() < maxLines) lines.push_back(std::move(line));
    else fits = false;
  };
  size_t start = 0;
  while (fits && start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view paragraph = text.substr(start, end - start);
    if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);
    start = end + 1;
    std::string line;
    size_t at = 0;
    while (fits && at < paragraph.size()) {
      if (paragraph[at] == ' ') {
        ++at;
        continue;
      }
      size_t wordEnd = paragraph.find(' ', at);
      if (wordEnd == std::string_view::npos) wordEnd = paragraph.size();
      std::string_view word = paragraph.substr(at, wordEnd - at);
      at = wordEnd;
      std::string joined = line.empty() ? std::string(word) : line + ' ' + std::string(word);
      if (d.textWidth(joined) <= width) {
        line = std::move(joined);
        continue;
      }
      if (!line.empty()) push(std::move(line));
      line.clear();
      // A path or a long name has no space to wrap at: it goes on at the
      // next line where it no longer fits.
      while (fits && d.textWidth(word) > width) {
        const size_t n = headThatFits(d, word, width);
        push(std::string(word.substr(0, n)));
        word.remove_prefix(n);
      }
      line = std::string(word);
    }
    if (fits) push(std::move(line));
  }
  if (!fits && !lines.empty()) {
    std::string& last = lines.back();
    while (!last.empty() && d.textWidth(last + kEllipsis) > width) last.pop_back();
    last += kEllipsis;
  }
  return fits;
}

void drawBox(Display& d, MessageBoxLayout& box) {
  box.shownAt = gBoxesOpened;
  DrawingIn main(d, kMainWindow);
  d.selectFill(kDarkSlateGrey);
  d.fillRect(box.frame);
  d.selectFill(kBlue);
  d.fillRect(box.titleBar);
  d.selectFill(kWhite);
  d.frameRect(box.frame);

  d.selectFont(kTitleFont);
  d.setTextAlign(1);
  d.setTextColour(kYellow);
  int top = box.titleBar.top + kTitleGap / 2;
  for (const std::string& line : box.titleLines) {
    d.drawTextFitted(Rect{box.titleBar.left + kPadding, box.titleBar.right - kPadding, top, top + box.titlePitch},
                     line);
    top += box.titlePitch;
  }

  d.selectFont(box.textFont);
  d.setTextAlign(0);
  d.setTextColour(kWhite);
  top = box.textArea.top;
  for (const std::string& line : box.lines) {
    d.drawTextFitted(Rect{box.textArea.left, box.textArea.right, top, top + box.linePitch}, line);
    top += box.linePitch;
  }

  drawButtonBody(d, box.ok);
  d.selectFont(box.ok.font);
  d.setTextAlign(1);
  d.setTextColour(box.ok.textColour);
  d.drawTextFitted(box.ok.area, box.ok.labelText());
}

// Typed keys that reached the key ring while the box had the keyboard were
// the box's, not console commands.
void dropTypedKeys(Display& d) {
  while (!d.keyBuffer.isEmpty()) d.keyBuffer.get();
}

// What the console had pending when the box came up: a press not yet
// handled, presses held during a flash, typed keys not yet read. It is set
// aside while the box has the pointer and the keyboard to itself and given
// back when the box closes, so that the box takes none of it and none of
// its own touches or keys reach the console.
struct PendingInput {
  uint8_t leftPress = 0, rightPress = 0;
  int pointerX = 0, pointerY = 0;
  WindowId eventWindow = kMainWindow;
  Display::HeldPress held[Display::kHeldPresses];
  int heldFirst = 0, heldCount = 0, flashDepth = 0;
  uint8_t keys[ByteRing::kMaxCapacity] = {};
  int keyCount = 0;
};

void setAside(Display& d, PendingInput& p) {
  p.leftPress = d.leftPress;
  p.rightPress = d.rightPress;
  p.pointerX = d.pointerX;
  p.pointerY = d.pointerY;
  p.eventWindow = d.eventWindow;
  std::copy(std::begin(d.heldPresses), std::end(d.heldPresses), p.held);
  p.heldFirst = d.heldFirst;
  p.heldCount = d.heldCount;
  p.flashDepth = d.flashDepth;
  while (!d.keyBuffer.isEmpty() && p.keyCount < ByteRing::kMaxCapacity) p.keys[p.keyCount++] = d.keyBuffer.get();
  // Inside the box a press is recorded at once, even in a button's flash.
  d.leftPress = 0;
  d.rightPress = 0;
  d.heldCount = 0;
  d.flashDepth = 0;
}

void giveBack(Display& d, const PendingInput& p) {
  d.leftPress = p.leftPress;
  d.rightPress = p.rightPress;
  d.pointerX = p.pointerX;
  d.pointerY = p.pointerY;
  d.eventWindow = p.eventWindow;
  std::copy(std::begin(p.held), std::end(p.held), d.heldPresses);
  d.heldFirst = p.heldFirst;
  d.heldCount = p.heldCount;
  d.flashDepth = p.flashDepth;
  // The character that follows a closing key (Enter, Esc) belongs to the
  // box as well: Esc must not reach the console as a command to end.
  while (d.pumpMessage(false)) {
  }
  dropTypedKeys(d);
  for (int i = 0; i < p.keyCount; ++i) d.keyBuffer.put(p.keys[i]);
}

// Whether the event, already dispatched, answers the box; whatever it
// recorded for the console is taken back.
bool answersBox(Display& d, const MessageBoxLayout& box, const Event& e) {
  switch (e.type) {
    case EventType::LeftDown: {
      if (d.leftPress != 1) return false;
      d.leftPress = 0;
      return e.window == kMainWindow && hitTest(d.press(), box.ok.area);
    }
    case EventType::RightDown:
      d.rightPress = 0;  // no stop-learning prompt behind the box
      return false;
    case EventType::Wheel:
      if (gWindowHooks.wheelTaken) gWindowHooks.wheelTaken(gWindowHooks.context);
      return false;
    case EventType::KeyDown:
      dropTypedKeys(d);
      return e.value == kKeyEnter || e.value == kKeyEsc || e.value == kKeySpace;
    case EventType::Char:
      dropTypedKeys(d);
      return false;
    case EventType::Close:
      // The desktop closes the console: its close ran in dispatch (the
      // combinations kept, the process ended). Should it ever come back,
      // the box has nothing left to wait for.
      return e.window == kMainWindow;
    default:
      return false;
  }
}

// The box's wait for OK: every event of the window system comes through
// here while the box is up, and the organ sounds on meanwhile.
void waitForOk(Display& d, MessageBoxLayout& box) {
  for (;;) {
    // A box opened over this one has closed: this one shows again.
    if (box.shownAt != gBoxesOpened) drawBox(d, box);
    Event e;
    // No more events: the window system is going away.
    if (!d.waitEvent(e)) return;
    d.dispatch(e);
    if (answersBox(d, box, e)) return;
  }
}

}  // namespace

MessageBoxLayout layoutMessageBox(Display& d, std::string_view text, std::string_view caption) {
  DrawingIn main(d, kMainWindow);
  MessageBoxLayout box;
  const int screenW = d.logicalWidth, screenH = d.logicalHeight;
  const int maxWidth = screenW - 2 * kScreenMargin;
  // The room left two units short of the area: fitted drawing keeps a pixel
  // clear on each side.
  const int textRoom = maxWidth - 2 * kPadding - 2;
  d.selectFont(kTitleFont);
  box.titlePitch = cellHeight(d, kTitleFont);
  wrapText(d, caption.substr(0, caption.find('\0')), textRoom, kTitleLines, box.titleLines);
  const int titleLines = std::max<int>(1, static_cast<int>(box.titleLines.size()));
  const int titleHeight = titleLines * box.titlePitch + kTitleGap;
  const int fixedHeight = titleHeight + 3 * kPadding + kOkHeight;
  std::string_view body = text.substr(0, text.find('\0'));
  while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) body.remove_suffix(1);
  for (int font : kTextFonts) {
    box.textFont = font;
    const int cell = cellHeight(d, font);
    box.linePitch = cell + (cell + 3) / 4;
    const int maxLines = std::max(1, (screenH - 2 * kScreenMargin - fixedHeight) / box.linePitch);
    d.selectFont(font);
    if (wrapText(d, body, textRoom, static_cast<size_t>(maxLines), box.lines)) break;
  }
  int widest = 0;
  for (const std::string& line : box.lines) widest = std::max(widest, d.textWidth(line));
  d.selectFont(kTitleFont);
  for (const std::string& line : box.titleLines) widest = std::max(widest, d.textWidth(line));
  const int width = std::clamp(widest + 2 + 2 * kPadding, kMinBoxWidth, maxWidth);
  const int lines = std::max<int>(1, static_cast<int>(box.lines.size()));
  const int height = fixedHeight + lines * box.linePitch;
  const int left = (screenW - width) / 2, top = std::max(kScreenMargin, (screenH - height) / 2);
  box.frame = Rect{left, left + width, top, top + height};
  box.titleBar = Rect{left, left + width, top, top + titleHeight};
  box.textArea = Rect{left + kPadding, left + width - kPadding, box.titleBar.bottom + kPadding,
                      box.titleBar.bottom + kPadding + lines * box.linePitch};
  const int okLeft = left + (width - kOkWidth) / 2, okTop = box.textArea.bottom + kPadding;
  box.ok.area = Rect{okLeft, okLeft + kOkWidth, okTop, okTop + kOkHeight};
  box.ok.offColour = kLightSeaGreen;
  box.ok.textColour = kBlack;
  box.ok.font = kOkFont;
  box.ok.setLabel("OK");
  return box;
}

void runDrawnMessageBox(Display& d, std::string_view text, std::string_view caption) {
  // Headless runs still log the box as the scripts expect it.
  d.ws->log("MESSAGEBOX " + platform::toUtf8(caption) + " | " + platform::toUtf8(text));
  PendingInput pending;
  setAside(d, pending);
  // The box is drawn on the main window: no secondary window (the monitor,
  // the keyboards) may hide it or take a touch meant for it.
  bool hidden[kWindowCount] = {};
  for (int n = 1; n < kWindowCount; ++n) {
    if (!d.window[n] || !d.ws->visible[n]) continue;
    hidden[n] = true;
    d.showWindow(static_cast<WindowId>(n), platform::ShowMode::Hidden);
  }
  MessageBoxLayout box = layoutMessageBox(d, text, caption);
  ++gBoxesOpened;
  drawBox(d, box);
  waitForOk(d, box);
  // Cleared at once, so that a box shown next during the same load stands
  // alone; what the box covered comes back whole at the next pass.
  {
    DrawingIn main(d, kMainWindow);
    d.selectFill(kBlack);
    d.fillRect(box.frame);
  }
  d.panelRedraw = kRedrawFull;
  for (int n = 1; n < kWindowCount; ++n)
    if (hidden[n]) d.showWindow(static_cast<WindowId>(n), platform::ShowMode::Normal);
  giveBack(d, pending);
}
