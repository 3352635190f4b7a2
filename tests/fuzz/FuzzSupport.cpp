/*
 * Gives fuzz targets a process, a folder and a display to run against, and turns each input into a
 * real file. The folder step changes the working directory, so relative names used later, such as
 * those passed to writeInput, land in the scratch copy. A failed chdir, open or write aborts
 * instead of throwing ProcessEnded, which the targets catch and carry on from.
 */
#include "FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "gfx/Display.h"
#include "platform/Process.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

void throwProcessEnded() { throw ProcessEnded{}; }

}  // namespace

void endProcessThrows() {
  static bool done = false;
  // A second call stops here, so the throwing hook is registered only once.
  if (done) return;
  done = true;
  // Nothing spawned while fuzzing: the sampler launch is only recorded.
  platform::recordSpawnsOnly(true);
  platform::atProcessEnd(throwProcessEnded);
}

std::string enterOrganFolder(const std::string& name) {
  const char* base = std::getenv("ORGUE_FUZZ_TMP");
  // The process id keeps parallel runs apart: "bitmap" in process 123 gets orgue-fuzz-bitmap.123.
  const fs::path dir = fs::path(base ? base : fs::temp_directory_path().string()) /
                       ("orgue-fuzz-" + name + "." + std::to_string(::getpid()));
  // Clears what an earlier process with the same id left behind.
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path demo = fs::path(ORGUE_SOURCE_DIR) / "demo";
  fs::copy(demo, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  // The unit and end-to-end organs name pictures of their own.
  const struct {
    const char* alias;
    const char* from;
  } aliases[] = {
      {"s60.bmp", "jeu_fond_on.bmp"}, {"s30.bmp", "tirasse_on.bmp"}, {"p40.bmp", "piston_on.bmp"},
      {"c30.bmp", "enreg_on.bmp"},    {"jeu_on.bmp", "jeu_fond_on.bmp"},
      {"jeu_of.bmp", "jeu_fond_of.bmp"}, {"piston.bmp", "piston_of.bmp"}, {"c.bmp", "incr_on.bmp"},
  };
  for (const auto& a : aliases)
    fs::copy_file(dir / "boutons" / a.from, dir / "boutons" / a.alias, fs::copy_options::overwrite_existing);
  if (::chdir(dir.c_str()) != 0) std::abort();
  return dir.string();
}

void resetDisplay(HeadlessDisplay& h) {
  Display& d = *h.display;
  d.screens = 2;
  d.pixelWidth = 2560;
  d.pixelHeight = 740;
  d.currentWindow = kMainWindow;
  d.eventWindow = kMainWindow;
  d.redrawRequest = 0;
  d.panelRedraw = 0;
  d.leftDown = d.rightDown = 0;
  d.leftPress = d.rightPress = 0;
  d.timerExpired = 0;
  while (!d.keyBuffer.isEmpty()) d.keyBuffer.get();
  platform::ScriptedBackend& s = h.ws.scripted;
  s.ready.clear();
  s.afterPass.clear();
  s.timerDeadline = -1;
  s.waitRemaining = 0;
  s.idlePasses = 0;
  s.scriptEnded = false;
  s.closeSent = false;
}

void writeInput(const char* file, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(file, "wb");
  if (!f) std::abort();
  // An empty input skips fwrite, but opening with "wb" has already truncated the file, so no bytes
  // of the previous input remain.
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}
