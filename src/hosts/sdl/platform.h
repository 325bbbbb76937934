// What the window and the audio device do differently by system: how a
// display is found, whether a GPU may draw, the X server's shared memory,
// and the sound system's own noise.
#pragma once

#include <SDL.h>

#include <memory>

#include "hosts/sdl/presenter.h"

namespace sdlhost {

// Whether the system always has a display for a window (Windows' desktop);
// elsewhere the environment names one (DISPLAY, WAYLAND_DISPLAY).
bool SystemHasDisplay();

// Whether a GPU may be there to draw the renderer; where there is none,
// whatever OpenGL there is runs on the CPU.
bool MayHaveGpu();

// The presenter that draws from its own thread into the X server's shared
// memory; null where there is none (another driver than x11, a remote
// display, another system).
std::unique_ptr<Presenter> CreateSharedMemoryPresenter(SDL_Window* window);

// Keeps the sound system's library from printing its own complaints while
// SDL probes for a device; the show reports a missing device in a line of
// its own.
void QuietSoundSystem();

}  // namespace sdlhost
