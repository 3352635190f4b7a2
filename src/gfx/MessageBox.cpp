#include "gfx/MessageBox.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "gfx/Display.h"
#include "platform/Text.h"

namespace {
constexpr int kMaxCleanups = 8;
void (*gCleanups[kMaxCleanups])() = {};
int gCleanupCount = 0;
}  // namespace

void showMessageBox(std::string_view text, std::string_view caption) {
  if (gDisplay && gDisplay->ws) {
    gDisplay->messageBox(text, caption);
    return;
  }
  // No window system yet: the terminal is all there is.
  std::string line = "MESSAGEBOX " + platform::toUtf8(caption) + " | " + platform::toUtf8(text) + "\n";
  std::fputs(line.c_str(), stderr);
}

void atProcessEnd(void (*cleanup)()) {
  if (gCleanupCount < kMaxCleanups) gCleanups[gCleanupCount++] = cleanup;
}

void endProcess(int code) {
  for (int i = gCleanupCount - 1; i >= 0; --i) gCleanups[i]();
  std::fflush(nullptr);
  std::_Exit(code);
}
