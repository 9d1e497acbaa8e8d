#pragma once

#include <SDL_video.h>

namespace frontends {

// Whether a window manager runs on the window's X display (one announces
// itself on the root window); true for other video drivers, which have
// their own. Full screen through SDL needs one.
bool HasWindowManager(SDL_Window* window);

} // namespace frontends
