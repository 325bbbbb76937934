// The real-time host's audio device, beside the host functions of host.h.
#pragma once

namespace sdlhost {

// Stops the device calling for samples while the show is paused, and lets
// it go on after; a device that opens during a pause opens paused.
void PauseAudio(bool paused);

}  // namespace sdlhost
