#include <unistd.h>

#include "hosts/sdl/platform.h"
#include "hosts/sdl/xshm_presenter.h"

namespace sdlhost {

bool SystemHasDisplay() { return false; }

// No render node and no NVIDIA device: whatever OpenGL there is runs on the
// CPU, and starting it (compiling its shaders) only to drop it costs a
// noticeable part of a second.
bool MayHaveGpu() { return ::access("/dev/dri", F_OK) == 0 || ::access("/dev/nvidiactl", F_OK) == 0; }

std::unique_ptr<Presenter> CreateSharedMemoryPresenter(SDL_Window* window) {
  return XshmPresenter::Create(window);
}

}  // namespace sdlhost
