// The real-time host's audio device: the show's rate and channels in float,
// filled by the sound engine from SDL's audio thread. It opens once, at the
// first song, and stays open (silent between songs) until the program ends:
// opening and closing a device takes tens of milliseconds that the show must
// not wait.
#include <SDL.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

#include "pc/host.h"
#include "hosts/sdl/audio.h"
#include "hosts/common/monotonic.h"
#include "hosts/sdl/platform.h"
#include "hosts/sdl/subsystems.h"

namespace sdlhost {

std::mutex& Subsystems() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace sdlhost

namespace host {
namespace {

SDL_AudioDeviceID device = 0;
bool paused = false;  // the show's clock is paused; both under Subsystems()
// Opens the device beside the show: the show's thread never waits for it.
std::thread opener;
std::atomic<bool> failed{false};

// A device that takes audio faster than it plays it (ALSA's null device)
// would spin the audio thread at full speed, rendering music nobody hears
// and taking a core from the show. The callback keeps the device no more
// than this far ahead of the clock; a real device's buffer is far shorter,
// so it never waits there.
constexpr int64_t kMostAheadNs = 250000000;
int64_t first_pull_ns = -1;
uint64_t frames_pulled = 0;

void Fill(void*, Uint8* stream, int bytes) {
  const auto frames = static_cast<std::size_t>(bytes) / (pc::kAudioChannels * sizeof(float));
  const int64_t now = hostcommon::MonotonicNs();
  if (first_pull_ns < 0) first_pull_ns = now;
  const int64_t ahead =
      static_cast<int64_t>(frames_pulled * hostcommon::kNsPerSecond / pc::kAudioRate) - (now - first_pull_ns);
  if (ahead > kMostAheadNs) {
    const int64_t wait = ahead - kMostAheadNs;
    os::SleepUntil(hostcommon::MonotonicNs() + wait);
  }
  frames_pulled += frames;
  pc::PullAudio(reinterpret_cast<float*>(stream), frames);
}

// Each period wakes the audio thread, and each wake costs far more than the
// rendering of a few milliseconds more: the engine's code and the song's
// data come back into a cold cache, and a sound server's client exchanges
// several messages per period. With periods of 1024 frames the audio thread
// took 0.7 to 0.8 % of a core with SDL's dummy device and 1.8 % with a
// PulseAudio sink; with 4096, 0.4 % and 0.9 %. The price is latency: the
// device's whole buffer, about 85 ms here, is how late a volume step or a
// song's start and stop is heard after the show asks for it (the browser's
// page plays 64 ms ahead). That is under what a viewer notices of sound
// lagging the picture (about 125 ms), and the show's volume ramps take half
// a second or more. SDL's ALSA device holds two periods, a sound server's
// stream (PulseAudio, PipeWire) and the dummy device one.
int DeviceFrames() {
  const char* driver = SDL_GetCurrentAudioDriver();
  return driver != nullptr && std::strcmp(driver, "alsa") == 0 ? 2048 : 4096;
}

bool OpenDevice() {
  sdlhost::QuietSoundSystem();
  const std::lock_guard lock(sdlhost::Subsystems());
  // The audio subsystem starts only when a song needs it, so a show without
  // music never touches the sound system.
  if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{};
  want.freq = pc::kAudioRate;
  want.format = AUDIO_F32SYS;
  want.channels = pc::kAudioChannels;
  want.samples = DeviceFrames();
  want.callback = Fill;
  // No changes allowed: SDL converts to whatever the device takes, so the
  // engine always renders the one format.
  SDL_AudioSpec have{};
  first_pull_ns = -1;
  frames_pulled = 0;
  device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) return false;
  SDL_PauseAudioDevice(device, paused ? 1 : 0);
  return true;
}

}  // namespace

bool AudioOpen() {
  if (!opener.joinable()) {
    opener = std::thread([] {
      if (OpenDevice()) return;
      failed = true;
      pc::ReportNoMusic("no audio device");
    });
  }
  return !failed;
}

void AudioClose() {
  if (opener.joinable()) opener.join();
  if (device != 0) {
    // Returns after the callback's last run, so no Pull outlives the device.
    const std::lock_guard lock(sdlhost::Subsystems());
    SDL_CloseAudioDevice(device);
  }
  device = 0;
  failed = false;
}

}  // namespace host

namespace sdlhost {

void PauseAudio(bool pause) {
  const std::lock_guard lock(Subsystems());
  host::paused = pause;
  // A paused device calls for no samples: the engine stands where it was.
  if (host::device != 0) SDL_PauseAudioDevice(host::device, pause ? 1 : 0);
}

}  // namespace sdlhost
