#include "app/Options.h"

#include "gfx/FileChooser.h"

RunOptions gRunOptions;

void startPlatformServices(const RunOptions&) {
  // Headless scripts answer the file choosers with "choose PATH" and "cancel".
  registerChooserScriptCommands();
}
