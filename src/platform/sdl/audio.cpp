// The real-time host's audio device: 48000 Hz stereo float, filled by the
// sound engine from SDL's audio thread.
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/host.h"
#include "platform/sound/engine.h"

namespace host {
namespace {

SDL_AudioDeviceID device = 0;

void Fill(void*, Uint8* stream, int bytes) {
  sound::Pull(reinterpret_cast<float*>(stream), static_cast<std::size_t>(bytes) / (2 * sizeof(float)));
}

// ALSA's library prints its own complaints (no card, an unknown PCM) on
// standard error while SDL probes for a device. The show reports a missing
// device in one line of its own, so those lines are held back meanwhile.
class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace

bool AudioOpen() {
  if (device != 0) return true;
  const QuietStderr quiet;
  // The audio subsystem starts only when a song needs it, so a show without
  // music never touches the sound system.
  if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{};
  want.freq = sound::kHostRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  // About 21 ms: short enough that a volume step is heard within a frame or
  // two of the show, long enough not to starve on a busy machine.
  want.samples = 1024;
  want.callback = Fill;
  // No changes allowed: SDL converts to whatever the device takes, so the
  // engine always renders the one format.
  SDL_AudioSpec have{};
  device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) return false;
  SDL_PauseAudioDevice(device, 0);
  return true;
}

void AudioClose() {
  if (device == 0) return;
  // Returns after the callback's last run, so no Pull outlives the device.
  SDL_CloseAudioDevice(device);
  device = 0;
}

}  // namespace host
