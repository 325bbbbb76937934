#include "platform/sound/engine.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>

namespace sound {
namespace {

int FilterLength(Interpolation i) {
  switch (i) {
    case Interpolation::kNone: return 1;
    case Interpolation::kLinear: return 2;
    case Interpolation::kCubic: return 4;
    case Interpolation::kSinc: return 8;
  }
  return 1;
}

// What the card's DAC receives, back on the float scale: 8-bit cards take
// unsigned bytes with 128 as the centre, 16-bit cards signed words.
float Quantise(float x, int bits) {
  if (bits == 8) {
    const float u = std::clamp(std::floor(x * 128.0f + 128.5f), 0.0f, 255.0f);
    return (u - 128.0f) / 128.0f;
  }
  const float s = std::clamp(std::floor(x * 32768.0f + 0.5f), -32768.0f, 32767.0f);
  return s / 32768.0f;
}

}  // namespace

Engine::Engine() = default;

Engine::~Engine() { Reset(); }

void Engine::SetDriver(const Profile& profile) {
  std::lock_guard lock(mutex_);
  profile_ = profile;
}

std::string Engine::LoadModule(std::span<const uint8_t> bytes) {
  if (static_cast<int64_t>(bytes.size()) > kMaxModuleBytes) return "module is larger than 64 MiB";
  int error = 0;
  const char* message = nullptr;
  // libopenmpt's own log would print on standard error; the caller reports.
  openmpt_module* module =
      openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr,
                                         openmpt_error_func_ignore, nullptr, &error, &message, nullptr);
  if (!module) {
    std::string why = message && *message ? message : "not a module libopenmpt can read";
    openmpt_free_string(message);
    return why;
  }
  openmpt_free_string(message);
  // A song repeats at its end, as the kit's player did.
  openmpt_module_set_repeat_count(module, -1);
  // The card's mixer, not an Amiga's, plays every format.
  openmpt_module_ctl_set_boolean(module, "render.resampler.emulate_amiga", 0);
  std::lock_guard lock(mutex_);
  if (module_) openmpt_module_destroy(module_);
  module_ = module;
  playing_ = false;
  return "";
}

bool Engine::BeginOutput(int channels) {
  std::lock_guard lock(mutex_);
  if (!profile_ || !module_) return false;
  rate_ = profile_->RateFor(channels);
  channels_ = profile_->channels;
  bits_ = profile_->bits;
  openmpt_module_set_render_param(module_, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH,
                                  FilterLength(profile_->interpolation));
  resampler_.emplace(rate_, kHostRate, channels_);
  gain_ = 1.0f;
  playing_ = false;
  return true;
}

void Engine::BeginPlayback() {
  std::lock_guard lock(mutex_);
  if (!module_ || !resampler_) return;
  openmpt_module_set_position_seconds(module_, 0.0);
  playing_ = true;
}

void Engine::SetVolume(uint8_t volume) {
  std::lock_guard lock(mutex_);
  gain_ = static_cast<float>(std::min<uint8_t>(volume, 64)) / 64.0f;
}

void Engine::EndPlayback() {
  std::lock_guard lock(mutex_);
  playing_ = false;
}

void Engine::EndOutput() {
  std::lock_guard lock(mutex_);
  playing_ = false;
  resampler_.reset();
  rate_ = channels_ = bits_ = 0;
}

void Engine::FreeModule() {
  std::lock_guard lock(mutex_);
  playing_ = false;
  if (module_) openmpt_module_destroy(module_);
  module_ = nullptr;
}

void Engine::FreeDriver() {
  std::lock_guard lock(mutex_);
  profile_.reset();
}

void Engine::Reset() {
  EndPlayback();
  EndOutput();
  FreeModule();
  FreeDriver();
}

void Engine::Pull(float* out, std::size_t frames) {
  std::lock_guard lock(mutex_);
  if (!playing_) {
    std::fill(out, out + frames * 2, 0.0f);
    return;
  }
  while (frames > 0) {
    const std::size_t n = std::min<std::size_t>(frames, Resampler::kMaxBlock);
    RenderBlock(out, n);
    out += n * 2;
    frames -= n;
  }
}

void Engine::RenderBlock(float* out, std::size_t frames) {
  const std::size_t need = resampler_->InputNeeded(frames);
  float* card = resampler_->Append(need);
  const std::size_t got = channels_ == 1
                              ? openmpt_module_read_float_mono(module_, rate_, need, card)
                              : openmpt_module_read_interleaved_float_stereo(module_, rate_, need, card);
  // A module that stops short (a damaged one) goes on as silence.
  std::fill(card + got * channels_, card + need * channels_, 0.0f);
  for (std::size_t i = 0; i < need * channels_; ++i) card[i] = Quantise(card[i] * gain_, bits_);
  resampler_->Produce(out, frames);
}

bool Engine::HasDriver() const {
  std::lock_guard lock(mutex_);
  return profile_.has_value();
}

bool Engine::HasModule() const {
  std::lock_guard lock(mutex_);
  return module_ != nullptr;
}

bool Engine::Playing() const {
  std::lock_guard lock(mutex_);
  return playing_;
}

int Engine::OutputRate() const {
  std::lock_guard lock(mutex_);
  return rate_;
}

double Engine::SongSeconds() const {
  std::lock_guard lock(mutex_);
  return module_ ? openmpt_module_get_duration_seconds(module_) : 0.0;
}

}  // namespace sound
