// SDL starts and stops its subsystems without a lock of its own: the window
// (main thread) and the audio device (opened beside the show) take this one
// around SDL_InitSubSystem, SDL_QuitSubSystem and the device's open and close.
#pragma once

#include <mutex>

namespace sdlhost {

std::mutex& Subsystems();

}  // namespace sdlhost
