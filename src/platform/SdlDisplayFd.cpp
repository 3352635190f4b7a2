// The display server connection under an SDL window, for the main loop's
// wait: Xlib's headers define names (None, Status, Bool) that clash with
// ours, so they stay in this file alone.
#include <SDL.h>
#include <SDL_syswm.h>

namespace platform {

int sdlDisplayFd(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display)
    return ConnectionNumber(info.info.x11.display);
#endif
  return -1;
}

}  // namespace platform
