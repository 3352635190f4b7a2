/*
 * Passes the screen count, width and height that follow ECRANS to the Display, from a reader that
 * is already loaded.
 */
#include "config/OptionsFile.h"

#include "config/ConfigReader.h"
#include "gfx/Display.h"
#include "gfx/MessageBox.h"
#include "platform/ExitCodes.h"
#include "platform/Process.h"

namespace {
}

void readScreenLine(ConfigReader& reader, Display& display) {
  reader.findKeyword("ECRANS");
  // A value of 0 (or no number at all) keeps the previous setting.
  display.setScreens(reader.readFormatted("%3X"));
  // Width comes before height in the file, and each read moves the cursor on, so these calls
  // cannot be swapped.
  display.setPixelWidth(reader.readFormatted("%4d"));
  display.setPixelHeight(reader.readFormatted("%4d"));
}

void readOptionsFile(Display& display) {
  ConfigReader reader;
  if (reader.load("Options.wri") != 0) {
    showMessageBox("PAS DE FICHIER Options.wri", "MIDI_INPUTS");
    platform::endProcess(kExitNoOptionsFile);
  }
  readScreenLine(reader, display);
}
