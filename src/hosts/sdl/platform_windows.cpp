#include "hosts/sdl/display_connection.h"
#include "hosts/sdl/platform.h"

namespace sdlhost {

bool SystemHasDisplay() { return true; }

// Direct3D draws the renderer wherever Windows runs.
bool MayHaveGpu() { return true; }

// X shared memory is X's; the renderer or the window's surface presents.
std::unique_ptr<Presenter> CreateSharedMemoryPresenter(SDL_Window*) { return nullptr; }

// No X connection to watch: the window is the system's own.
void WatchTheDisplayConnection() {}

}  // namespace sdlhost
