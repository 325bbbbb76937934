#include "hosts/sdl/platform.h"

namespace sdlhost {

// No ALSA: nothing prints behind the show's back.
void QuietSoundSystem() {}

}  // namespace sdlhost
