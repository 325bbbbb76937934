// The window's own icon (_NET_WM_ICON on X): what a title bar, a task bar
// and Alt+Tab show of the running program.
#pragma once

#include <SDL.h>

namespace sdlhost {

void SetWindowIcon(SDL_Window* window);

}  // namespace sdlhost
