// The audio between the show and the page's AudioWorklet: a ring of
// interleaved stereo frames in the module's shared memory. A producer thread
// of ours fills it from the sound engine; the worklet (audio-worklet.js) reads
// it on the browser's audio thread through the same SharedArrayBuffer. The
// layout below is what the worklet reads: keep the two in step.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace webhost {

struct AudioRing {
  static constexpr uint32_t kFrames = 8192;  // a power of two: positions wrap
  // Frame counters that only grow (mod 2^32); written - read is the fill.
  std::atomic<uint32_t> written{0};  // by the producer
  std::atomic<uint32_t> read{0};     // by the worklet
  // 1 while output runs: an empty ring is then an underrun, counted by the
  // worklet; 0 before the first fill and after the end, silence by intent.
  std::atomic<int32_t> running{0};
  std::atomic<int32_t> underruns{0};
  // Set by the page once its worklet is connected to the audio output.
  std::atomic<int32_t> page_ready{0};
  float samples[2 * kFrames] = {};
};

static_assert(offsetof(AudioRing, page_ready) == 16 && offsetof(AudioRing, samples) == 20,
              "audio-worklet.js reads the ring at these offsets");

AudioRing& TheAudioRing();

}  // namespace webhost
