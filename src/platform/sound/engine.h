// The sound engine: plays one module over libopenmpt in the character of the
// chosen card (its rate, interpolation, bits and channels) and hands the
// result to the host as 48000 Hz stereo.
//
// Threading: the operations come from the show's thread, Pull from the host's
// audio thread or the show's; one lock keeps them apart. Pull never waits on
// anything but that lock and never allocates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "platform/sound/profile.h"
#include "platform/sound/resampler.h"

struct openmpt_module;

namespace sound {

inline constexpr int kHostRate = 48000;
// Songs are a few hundred kilobytes; a file past this is not one.
inline constexpr int64_t kMaxModuleBytes = 64LL << 20;

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The card to sound like; replaces any earlier one.
  void SetDriver(const Profile& profile);
  // Loads a module (any format libopenmpt reads) to repeat forever; "" on
  // success, else why it did not load.
  std::string LoadModule(std::span<const uint8_t> bytes);
  // Starts output for a module of this many channels; false without a driver
  // or a module.
  bool BeginOutput(int channels);
  // From the song's start.
  void BeginPlayback();
  // 0 silence, 64 full; above 64 counts as 64. Applied to the card's
  // samples as they are mixed, so it is heard from the next sample pulled
  // and fully after the converter's filter (2 * Resampler::kHalfTaps card
  // frames, under 3 ms): a click-free step.
  void SetVolume(uint8_t volume);
  void EndPlayback();
  void EndOutput();
  void FreeModule();
  void FreeDriver();
  // Everything at once, in the order above.
  void Reset();

  // frames interleaved stereo frames at kHostRate; silence unless playing.
  void Pull(float* out, std::size_t frames);

  bool HasDriver() const;
  bool HasModule() const;
  bool Playing() const;
  // The card's rate while output runs, else 0.
  int OutputRate() const;
  // The song's length without repeats, in seconds (0 without a module).
  double SongSeconds() const;

 private:
  void RenderBlock(float* out, std::size_t frames);

  mutable std::mutex mutex_;
  std::optional<Profile> profile_;
  openmpt_module* module_ = nullptr;
  // The card's format while output runs, taken from the driver by
  // BeginOutput: the resampler is built for these channels, so a driver set
  // or freed meanwhile must not change what Pull mixes.
  int rate_ = 0;
  int channels_ = 0;
  int bits_ = 0;
  std::optional<Resampler> resampler_;
  bool playing_ = false;
  float gain_ = 1.0f;
};

// The engine that the emulated PC's sound operations drive.
Engine& TheEngine();

// The host's audio: 48000 Hz stereo float, frames * 2 interleaved values;
// silence when nothing plays. Safe from any thread.
void Pull(float* out, std::size_t frames);
// Stops and releases everything, the audio device included; the program calls
// it at every end.
void Shutdown();

}  // namespace sound
