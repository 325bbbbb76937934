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

// A song change makes a handful of changes; with room for this many, handing
// them over never allocates on the rendering side.
constexpr std::size_t kChangeRoom = 64;

}  // namespace

void Engine::ModuleDeleter::operator()(openmpt_module* module) const { openmpt_module_destroy(module); }

Engine::Engine() {
  spent_.reserve(kChangeRoom);
  pending_.reserve(kChangeRoom);
  applied_.reserve(kChangeRoom);
  work_.reserve(kChangeRoom);
}

Engine::~Engine() { Reset(); }

void Engine::Post(Change change) {
  {
    std::lock_guard lock(handover_);
    pending_.push_back(std::move(change));
    spent_.swap(applied_);
  }
  // Freed here, outside the lock, so that the rendering side never waits
  // for it.
  spent_.clear();
}

void Engine::Collect() {
  {
    std::lock_guard lock(handover_);
    spent_.swap(applied_);
  }
  spent_.clear();
}

void Engine::SetDriver(const Profile& profile) { profile_ = profile; }

std::string Engine::LoadModule(std::span<const uint8_t> bytes) {
  if (static_cast<int64_t>(bytes.size()) > kMaxModuleBytes) return "module is larger than 64 MiB";
  int error = 0;
  const char* message = nullptr;
  // libopenmpt's own log would print on standard error; the caller reports.
  ModulePtr module(openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent,
                                                      nullptr, openmpt_error_func_ignore, nullptr, &error,
                                                      &message, nullptr));
  if (!module) {
    std::string why = message && *message ? message : "not a module libopenmpt can read";
    openmpt_free_string(message);
    return why;
  }
  openmpt_free_string(message);
  // A song repeats at its end, as the kit's player did.
  openmpt_module_set_repeat_count(module.get(), -1);
  // The card's mixer, not an Amiga's, plays every format.
  openmpt_module_ctl_set_boolean(module.get(), "render.resampler.emulate_amiga", 0);
  song_seconds_ = openmpt_module_get_duration_seconds(module.get());
  has_module_ = true;
  playing_ = false;
  Change change(Change::Kind::kModule);
  change.module = std::move(module);
  Post(std::move(change));
  return "";
}

bool Engine::BeginOutput(int channels) {
  if (!profile_ || !has_module_) return false;
  Change change(Change::Kind::kOutput);
  change.rate = profile_->RateFor(channels);
  change.channels = profile_->channels;
  change.bits = profile_->bits;
  change.filter_length = FilterLength(profile_->interpolation);
  change.resampler = std::make_unique<Resampler>(change.rate, pc::kAudioRate, change.channels);
  rate_ = change.rate;
  output_ = true;
  playing_ = false;
  gain_ = 1.0f;
  Post(std::move(change));
  return true;
}

void Engine::BeginPlayback() {
  if (!has_module_ || !output_) return;
  playing_ = true;
  Post(Change(Change::Kind::kPlay));
}

void Engine::SetVolume(uint8_t volume) { gain_ = static_cast<float>(std::min<uint8_t>(volume, 64)) / 64.0f; }

void Engine::EndPlayback() {
  playing_ = false;
  Post(Change(Change::Kind::kStop));
}

void Engine::EndOutput() {
  playing_ = false;
  output_ = false;
  rate_ = 0;
  Post(Change(Change::Kind::kEndOutput));
}

void Engine::FreeModule() {
  playing_ = false;
  has_module_ = false;
  song_seconds_ = 0;
  Post(Change(Change::Kind::kFreeModule));
}

void Engine::FreeDriver() { profile_.reset(); }

void Engine::Reset() {
  EndPlayback();
  EndOutput();
  FreeModule();
  FreeDriver();
  {
    // The one call that waits for a Pull: everything is released by its end.
    std::lock_guard render(render_mutex_);
    ApplyPending();
  }
  Collect();
}

void Engine::ApplyPending() {
  {
    std::lock_guard lock(handover_);
    if (pending_.empty()) return;
    work_.swap(pending_);
  }
  for (Change& change : work_) Apply(change);
  std::lock_guard lock(handover_);
  // Within the room reserved, unless the operations' side has not come by
  // for a long while.
  for (Change& change : work_) applied_.push_back(std::move(change));
  work_.clear();
}

void Engine::Apply(Change& change) {
  switch (change.kind) {
    case Change::Kind::kModule:
      module_.swap(change.module);
      rendering_ = false;
      break;
    case Change::Kind::kOutput:
      if (module_)
        openmpt_module_set_render_param(module_.get(), OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH,
                                        change.filter_length);
      resampler_.swap(change.resampler);
      render_rate_ = change.rate;
      channels_ = change.channels;
      bits_ = change.bits;
      rendering_ = false;
      break;
    case Change::Kind::kPlay:
      if (!module_ || !resampler_) break;
      openmpt_module_set_position_seconds(module_.get(), 0.0);
      rendering_ = true;
      break;
    case Change::Kind::kStop: rendering_ = false; break;
    case Change::Kind::kEndOutput:
      rendering_ = false;
      resampler_.swap(change.resampler);
      render_rate_ = channels_ = bits_ = 0;
      break;
    case Change::Kind::kFreeModule:
      rendering_ = false;
      module_.swap(change.module);
      break;
  }
}

void Engine::Pull(float* out, std::size_t frames) {
  std::lock_guard render(render_mutex_);
  ApplyPending();
  if (!rendering_) {
    std::fill(out, out + frames * 2, 0.0f);
    return;
  }
  while (frames > 0) {
    const std::size_t n = std::min<std::size_t>(frames, Resampler::kMaxBlock);
    RenderBlock(out, n, gain_.load(std::memory_order_relaxed));
    out += n * 2;
    frames -= n;
  }
}

void Engine::RenderBlock(float* out, std::size_t frames, float gain) {
  const std::size_t need = resampler_->InputNeeded(frames);
  float* card = resampler_->Append(need);
  const std::size_t got =
      channels_ == 1 ? openmpt_module_read_float_mono(module_.get(), render_rate_, need, card)
                     : openmpt_module_read_interleaved_float_stereo(module_.get(), render_rate_, need, card);
  // A module that stops short (a damaged one) goes on as silence.
  std::fill(card + got * channels_, card + need * channels_, 0.0f);
  for (std::size_t i = 0; i < need * channels_; ++i) card[i] = Quantise(card[i] * gain, bits_);
  resampler_->Produce(out, frames);
}

bool Engine::HasModule() const { return has_module_; }

bool Engine::Playing() const { return playing_; }

int Engine::OutputRate() const { return rate_; }

double Engine::SongSeconds() const { return song_seconds_; }

}  // namespace sound
