// Internal to the platform layer: the SDL2 side of WindowSystem.
#pragma once
#include <cstdint>
#include <string>

#include "platform/Windows.h"

namespace platform {

SdlBackend* sdlStart(std::string* why, const ScreenSettings& settings);
void sdlShutdown(SdlBackend* b);
bool sdlCreateWindow(SdlBackend* b, int n, const std::string& titleUtf8, int x, int y, int w, int h);
void sdlSurfaceResized(SdlBackend* b, int n, int w, int h);
void sdlPlace(SdlBackend* b, int n, int x, int y, int w, int h);
void sdlShow(SdlBackend* b, int n, ShowMode mode);
void sdlSetTitle(SdlBackend* b, int n, const std::string& titleUtf8);
bool sdlPoll(SdlBackend* b, Event& e, bool blocking);
void sdlWaitForInput(SdlBackend* b, uint64_t deadlineMs);
// Without waiting or reading anything: an event is queued, or the display
// server has sent something not read yet.
bool sdlInputWaiting(SdlBackend* b);
// Called once per main-loop pass: the next pass takes what the display
// server sent once more (a non-blocking poll reads the connection once).
void sdlPassCompleted(SdlBackend* b);
void sdlStartTimer(SdlBackend* b, int ms);
void sdlStopTimer(SdlBackend* b);
// SDL's modal box: it waits in SDL's loop, so only for start-up errors,
// before the console's main window exists.
void sdlMessageBox(SdlBackend* b, const std::string& textUtf8, const std::string& captionUtf8, int screenW,
                   int screenH);
void sdlPresent(SdlBackend* b, WindowSystem& ws);

}  // namespace platform
