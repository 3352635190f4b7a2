#include "gfx/MessageBox.h"

#include <cstdio>
#include <string>

#include "platform/Text.h"

MessageBoxHooks gMessageBoxHooks;

void showMessageBox(std::string_view text, std::string_view caption) {
  if (gMessageBoxHooks.show && gMessageBoxHooks.show(gMessageBoxHooks.context, text, caption)) return;
  // No window system yet: the terminal is all there is.
  std::string line = "MESSAGEBOX " + platform::toUtf8(caption) + " | " + platform::toUtf8(text) + "\n";
  std::fputs(line.c_str(), stderr);
}
