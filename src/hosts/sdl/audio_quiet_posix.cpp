#include <dlfcn.h>

#include "hosts/sdl/platform.h"

namespace sdlhost {
namespace {

// ALSA's library prints its own complaints (no card, an unknown PCM) on
// standard error while SDL probes for a device; the show reports a missing
// device in one line of its own. The library's error handler is process-wide
// state of that library alone, so quieting it touches no descriptor that
// another thread writes to. SDL loads the same library later and finds the
// handler in place; without ALSA there is nothing to quiet.
extern "C" void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void QuietSoundSystem() {
  void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (alsa == nullptr) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(::dlsym(alsa, "snd_lib_error_set_handler")))
    set(&IgnoreAlsaError);
  // Kept loaded for the rest of the run, so that the handler stays set.
}

}  // namespace sdlhost
