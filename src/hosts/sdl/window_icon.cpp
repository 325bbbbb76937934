#include "hosts/sdl/window_icon.h"

#include <vector>

#include "hosts/common/icon.h"

namespace sdlhost {

// The installed icon's drawing at its largest small size: a window manager
// shrinks it for a title bar and leaves it for a task bar.
void SetWindowIcon(SDL_Window* window) {
  const int size = hostcommon::kSmallIconLargest;
  std::vector<uint8_t> rgb = hostcommon::DrawIcon(size);
  SDL_Surface* icon =
      SDL_CreateRGBSurfaceWithFormatFrom(rgb.data(), size, size, 24, size * 3, SDL_PIXELFORMAT_RGB24);
  if (icon == nullptr) return;  // a window without an icon is still the show's
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

}  // namespace sdlhost
