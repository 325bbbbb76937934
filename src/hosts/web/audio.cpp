// The page's audio output: a producer thread keeps the ring a little ahead
// of the worklet, which plays it at the page's 48000 Hz. It starts at the
// first song and pulls silence between songs, up to the program's end.
#include <emscripten.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "pc/host.h"
#include "hosts/web/audio_ring.h"

namespace webhost {
namespace {

// The page's AudioContext runs at this rate, in stereo (dramor-page.js).
static_assert(pc::kAudioRate == 48000 && pc::kAudioChannels == 2);

// About 64 ms ahead of the worklet: a volume step is heard within five
// retraces, and the producer's worker may wait that long for a core on a busy
// machine without the ring running dry (at 43 ms it ran dry on a machine
// loaded 2.7 times over).
constexpr uint32_t kLeadFrames = 3072;
constexpr uint32_t kChunkFrames = 256;
constexpr long kSleepNs = 2000000;

std::thread producer;
std::atomic<bool> producing{false};

void Produce() {
  AudioRing& ring = TheAudioRing();
  float chunk[2 * kChunkFrames];
  bool primed = false;
  while (producing) {
    for (;;) {
      const uint32_t written = ring.written.load(std::memory_order_relaxed);
      const uint32_t fill = written - ring.read.load(std::memory_order_acquire);
      if (fill + kChunkFrames > kLeadFrames) break;
      pc::PullAudio(chunk, kChunkFrames);
      for (uint32_t i = 0; i < kChunkFrames; ++i) {
        const uint32_t at = (written + i) % AudioRing::kFrames;
        ring.samples[2 * at] = chunk[2 * i];
        ring.samples[2 * at + 1] = chunk[2 * i + 1];
      }
      ring.written.store(written + kChunkFrames, std::memory_order_release);
    }
    if (!primed) {
      primed = true;
      ring.running = 1;
    }
    timespec d{0, kSleepNs};
    nanosleep(&d, nullptr);
  }
}

}  // namespace

AudioRing& TheAudioRing() {
  static AudioRing ring;
  return ring;
}

}  // namespace webhost

// The page asks for the ring's address to hand it to its worklet.
extern "C" EMSCRIPTEN_KEEPALIVE webhost::AudioRing* dramor_audio_ring() { return &webhost::TheAudioRing(); }

namespace host {

bool AudioOpen() {
  if (webhost::producing) return true;
  if (!webhost::TheAudioRing().page_ready) {
    // The page found no audio output (or the browser refused it); it tells
    // once, and the show plays on without music.
    static bool said = false;
    if (!said) pc::ReportNoMusic("no audio output in this browser");
    said = true;
    return false;
  }
  webhost::producing = true;
  webhost::producer = std::thread(webhost::Produce);
  return true;
}

void AudioClose() {
  if (!webhost::producing) return;
  webhost::TheAudioRing().running = 0;
  webhost::producing = false;
  // Returns after the producer's last pull, so no pull outlives the output.
  webhost::producer.join();
}

}  // namespace host
