#include "gfx/MessageBox.h"

#include <cstdio>
#include <string>

#include "gfx/Display.h"
#include "platform/Text.h"

void showMessageBox(std::string_view text, std::string_view caption) {
  if (gDisplay && gDisplay->ws) {
    gDisplay->messageBox(text, caption);
    return;
  }
  // No window system yet: the terminal is all there is.
  std::string line = "MESSAGEBOX " + platform::toUtf8(caption) + " | " + platform::toUtf8(text) + "\n";
  std::fputs(line.c_str(), stderr);
}
