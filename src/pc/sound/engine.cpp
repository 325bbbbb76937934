#include "pc/sound/engine.h"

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

// A song whose load ends after its playback was asked for starts this far
// into itself at most, to be where it would have been had it loaded at once:
// longer waits (a huge module on a slow disk) start it that much later.
// Rendering the skipped part takes a small part of a device's period.
constexpr uint64_t kMostSkippedFrames = pc::kAudioRate / 4;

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

Engine::ModulePtr Engine::Parse(std::span<const uint8_t> bytes, std::string& why) {
  int error = 0;
  const char* message = nullptr;
  // libopenmpt's own log would print on standard error; the caller reports.
  ModulePtr module(openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent,
                                                      nullptr, openmpt_error_func_ignore, nullptr, &error,
                                                      &message, nullptr));
  if (!module) {
    why = message && *message ? message : "not a module libopenmpt can read";
    openmpt_free_string(message);
    return module;
  }
  openmpt_free_string(message);
  // A song repeats at its end, as the kit's player did.
  openmpt_module_set_repeat_count(module.get(), -1);
  // The card's mixer, not an Amiga's, plays every format.
  openmpt_module_ctl_set_boolean(module.get(), "render.resampler.emulate_amiga", 0);
  return module;
}

namespace {

// What libopenmpt says when it loads a file that it does not recognise, as
// the probe of the file's head has found: the same words whether the whole
// file is parsed or not.
constexpr const char* kNotAModule = "error loading file";

}  // namespace

std::string Engine::LoadModule(std::span<const uint8_t> bytes) {
  if (static_cast<int64_t>(bytes.size()) > kMaxModuleBytes) return "module is larger than 64 MiB";
  std::string why;
  ModulePtr module = Parse(bytes, why);
  if (!module) return why;
  song_seconds_ = openmpt_module_get_duration_seconds(module.get());
  has_module_ = true;
  playing_ = false;
  Change change(Change::Kind::kModule);
  change.module = std::move(module);
  Post(std::move(change));
  return "";
}

std::size_t Engine::HeadBytes() { return openmpt_probe_file_header_get_recommended_size(); }

std::string Engine::LoadModuleBeside(ModuleSource source) {
  if (source.size > kMaxModuleBytes) return "module is larger than 64 MiB";
  // The probe looks at the head alone and takes microseconds; parsing the
  // whole module takes milliseconds (tens the first time, while libopenmpt
  // builds its tables), more than a song call may hold the show.
  const int probe = source.head.empty()
                        ? OPENMPT_PROBE_FILE_HEADER_RESULT_FAILURE
                        : openmpt_probe_file_header(
                              OPENMPT_PROBE_FILE_HEADER_FLAGS_DEFAULT, source.head.data(), source.head.size(),
                              static_cast<uint64_t>(source.size), openmpt_log_func_silent, nullptr,
                              openmpt_error_func_ignore, nullptr, nullptr, nullptr);
  if (probe != OPENMPT_PROBE_FILE_HEADER_RESULT_SUCCESS &&
      probe != OPENMPT_PROBE_FILE_HEADER_RESULT_WANTMOREDATA)
    return kNotAModule;
  auto prepared = std::make_shared<Prepared>();
  Prepared* target = prepared.get();
  prepared->work = [target, source = std::move(source)](const std::atomic<bool>& cancelled) {
    std::vector<uint8_t> bytes;
    std::string why = source.read(bytes, cancelled);
    if (cancelled) return;
    if (why.empty()) target->module = Parse(bytes, why);
    if (!target->module) source.refused(why);
  };
  loader_.Run(prepared);
  song_seconds_ = 0;
  has_module_ = true;
  playing_ = false;
  Change change(Change::Kind::kModule);
  change.prepared = std::move(prepared);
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
  // The first converter for a pair of rates builds their kernels, which
  // takes milliseconds.
  change.prepared = std::make_shared<Prepared>();
  Prepared* target = change.prepared.get();
  change.prepared->work = [target, rate = change.rate, channels = change.channels](const std::atomic<bool>&) {
    target->resampler = std::make_unique<Resampler>(rate, pc::kAudioRate, channels);
  };
  loader_.Run(change.prepared);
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
  // Work under way gives up: what it would make is released below anyway.
  loader_.Stop();
  {
    // The one call that waits for a Pull: everything is released by its end.
    std::lock_guard render(render_mutex_);
    ApplyPending(Loading::kAwait);
  }
  Collect();
}

void Engine::ApplyPending(Loading loading) {
  {
    std::lock_guard lock(handover_);
    // Within the room reserved, unless loads never end.
    for (Change& change : pending_) work_.push_back(std::move(change));
    pending_.clear();
  }
  std::size_t done = 0;
  for (; done < work_.size(); ++done) {
    Change& change = work_[done];
    if (change.prepared && !change.prepared->Done()) {
      if (loading == Loading::kSilent) break;
      loader_.Await(*change.prepared);
    }
    Apply(change);
  }
  waiting_ = done < work_.size();
  if (done == 0) return;
  std::lock_guard lock(handover_);
  // Within the room reserved, unless the operations' side has not come by
  // for a long while.
  for (std::size_t i = 0; i < done; ++i) applied_.push_back(std::move(work_[i]));
  work_.erase(work_.begin(), work_.begin() + static_cast<std::ptrdiff_t>(done));
}

void Engine::Apply(Change& change) {
  // Only a song just started skips what its wait for a load took.
  skip_frames_ = 0;
  switch (change.kind) {
    case Change::Kind::kModule:
      if (change.prepared) change.module.swap(change.prepared->module);
      module_.swap(change.module);
      rendering_ = false;
      break;
    case Change::Kind::kOutput:
      if (change.prepared) change.resampler.swap(change.prepared->resampler);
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
      skip_frames_ = std::min(late_frames_, kMostSkippedFrames);
      late_frames_ = 0;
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

void Engine::Pull(float* out, std::size_t frames, Loading loading) {
  std::lock_guard render(render_mutex_);
  ApplyPending(loading);
  // Nothing of a song whose load is under way, nor of the one before it.
  if (!rendering_ || waiting_) {
    if (waiting_ && PlayWaits()) late_frames_ += frames;
    std::fill(out, out + frames * 2, 0.0f);
    return;
  }
  frames_played_.fetch_add(frames, std::memory_order_relaxed);
  // Into out, to be overwritten below: the song from where the show is.
  while (skip_frames_ > 0 && frames > 0) {
    const auto n = static_cast<std::size_t>(std::min<uint64_t>({frames, skip_frames_, Resampler::kMaxBlock}));
    RenderBlock(out, n, gain_.load(std::memory_order_relaxed));
    frames_played_.fetch_add(n, std::memory_order_relaxed);
    skip_frames_ -= n;
  }
  while (frames > 0) {
    const std::size_t n = std::min<std::size_t>(frames, Resampler::kMaxBlock);
    RenderBlock(out, n, gain_.load(std::memory_order_relaxed));
    out += n * 2;
    frames -= n;
  }
}

bool Engine::PlayWaits() const {
  return std::any_of(work_.begin(), work_.end(),
                     [](const Change& change) { return change.kind == Change::Kind::kPlay; });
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
