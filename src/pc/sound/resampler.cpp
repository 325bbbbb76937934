#include "pc/sound/resampler.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <numeric>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sound {
namespace {

// Kaiser window parameter for about 90 dB of stop-band attenuation.
constexpr double kBeta = 9.0;

double BesselI0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; k < 64; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
    if (term < sum * 1e-17) break;
  }
  return sum;
}

constexpr int kFilterTaps = 2 * Resampler::kHalfTaps;

// Dot products of one kernel row with kFilterTaps input frames, in four
// partial sums (lanes) added at the end. The order differs from a plain loop
// by float rounding only, far below a 16-bit step; the portable loops do the
// same operations in the same order as the SSE2 ones, so every build gives
// the same bits.
float DotMono(const float* w, const float* x) {
  alignas(16) float lanes[4] = {};
#if defined(__SSE2__)
  __m128 acc = _mm_setzero_ps();
  for (int k = 0; k < kFilterTaps; k += 4)
    acc = _mm_add_ps(acc, _mm_mul_ps(_mm_loadu_ps(w + k), _mm_loadu_ps(x + k)));
  _mm_store_ps(lanes, acc);
#else
  for (int k = 0; k < kFilterTaps; k += 4)
    for (int j = 0; j < 4; ++j) lanes[j] += w[k + j] * x[k + j];
#endif
  return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

// x holds interleaved left and right: each weight serves a pair.
void DotStereo(const float* w, const float* x, float* left, float* right) {
  alignas(16) float lanes[4] = {};
#if defined(__SSE2__)
  __m128 acc0 = _mm_setzero_ps(), acc1 = _mm_setzero_ps();
  for (int k = 0; k < kFilterTaps; k += 4) {
    const __m128 wk = _mm_loadu_ps(w + k);
    acc0 = _mm_add_ps(acc0, _mm_mul_ps(_mm_unpacklo_ps(wk, wk), _mm_loadu_ps(x + 2 * k)));
    acc1 = _mm_add_ps(acc1, _mm_mul_ps(_mm_unpackhi_ps(wk, wk), _mm_loadu_ps(x + 2 * k + 4)));
  }
  _mm_store_ps(lanes, _mm_add_ps(acc0, acc1));
#else
  float high[4] = {};
  for (int k = 0; k < kFilterTaps; k += 4)
    for (int j = 0; j < 4; ++j) {
      lanes[j] += w[k + j / 2] * x[2 * k + j];
      high[j] += w[k + 2 + j / 2] * x[2 * k + 4 + j];
    }
  for (int j = 0; j < 4; ++j) lanes[j] += high[j];
#endif
  *left = lanes[0] + lanes[2];
  *right = lanes[1] + lanes[3];
}

}  // namespace

std::shared_ptr<const std::vector<float>> Resampler::SharedKernel() {
  // The same for every card: built once, at the first song, and shared.
  static const std::shared_ptr<const std::vector<float>> built = [] {
    auto kernel = std::make_shared<std::vector<float>>((kPhases + 1) * kTaps);
    // The stop band starts at the card's Nyquist frequency; the transition
    // band the window's length allows lies just below it.
    const double attenuation_db = kBeta / 0.1102 + 8.7;
    const double transition = (attenuation_db - 7.95) / (14.36 * kTaps);
    const double cutoff = 0.5 - transition / 2;  // cycles per input frame
    const double window_norm = BesselI0(kBeta);
    for (int phase = 0; phase <= kPhases; ++phase) {
      const double offset = static_cast<double>(phase) / kPhases;
      float* row = &(*kernel)[static_cast<std::size_t>(phase) * kTaps];
      double sum = 0;
      double values[kTaps];
      for (int k = 0; k < kTaps; ++k) {
        // Distance from the output instant to input frame pos - kHalfTaps + 1 + k.
        const double d = (k - kHalfTaps + 1) - offset;
        const double x = 2 * cutoff * d;
        const double sinc = d == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
        const double r = d / kHalfTaps;
        const double window = r * r >= 1 ? 0.0 : BesselI0(kBeta * std::sqrt(1 - r * r)) / window_norm;
        values[k] = 2 * cutoff * sinc * window;
        sum += values[k];
      }
      // Unity gain at DC in every phase: a constant stays constant.
      for (int k = 0; k < kTaps; ++k) row[k] = static_cast<float>(values[k] / sum);
    }
    return kernel;
  }();
  return built;
}

std::shared_ptr<const std::vector<float>> Resampler::SharedPhaseKernel(int64_t in_rate, int64_t out_rate,
                                                                       int64_t step) {
  // Built once for each pair of rates: a song change on the same card
  // (the show's three songs on one card) builds nothing, so starting its
  // output does not hold the show's thread.
  static std::mutex mutex;
  static std::map<std::pair<int64_t, int64_t>, std::shared_ptr<const std::vector<float>>> built;
  const std::lock_guard lock(mutex);
  auto& slot = built[{in_rate, out_rate}];
  if (slot) return slot;
  const std::vector<float>& kernel = *SharedKernel();
  const int64_t fractions = out_rate / step;
  auto phase_kernel = std::make_shared<std::vector<float>>(static_cast<std::size_t>(fractions) * kTaps);
  for (int64_t f = 0; f < fractions; ++f) {
    const int64_t scaled = f * step * kPhases;
    const float* a = &kernel[static_cast<std::size_t>(scaled / out_rate) * kTaps];
    const float* b = a + kTaps;
    const double blend = static_cast<double>(scaled % out_rate) / static_cast<double>(out_rate);
    float* row = &(*phase_kernel)[static_cast<std::size_t>(f) * kTaps];
    for (int k = 0; k < kTaps; ++k) row[k] = static_cast<float>(a[k] + blend * (double{b[k]} - a[k]));
  }
  slot = std::move(phase_kernel);
  return slot;
}

Resampler::Resampler(int in_rate, int out_rate, int channels, bool per_phase)
    : in_rate_(in_rate), out_rate_(out_rate), channels_(channels), kernel_(SharedKernel()) {
  // frac_ only ever holds multiples of the rates' greatest common divisor.
  step_ = std::gcd(in_rate_, out_rate_);
  if (per_phase && out_rate_ / step_ <= kMaxFixedPhases)
    phase_kernel_ = SharedPhaseKernel(in_rate_, out_rate_, step_);
  // The frames before the first are silence.
  input_.reserve(static_cast<std::size_t>(kTaps + kMaxBlock) * channels_);
  input_.assign(static_cast<std::size_t>(kHalfTaps - 1) * channels_, 0.0f);
  base_ = -(kHalfTaps - 1);
}

std::size_t Resampler::InputNeeded(std::size_t out_frames) const {
  if (out_frames == 0) return 0;
  const int64_t last_pos = pos_ + (frac_ + static_cast<int64_t>(out_frames - 1) * in_rate_) / out_rate_;
  const int64_t have_until = base_ + static_cast<int64_t>(input_.size()) / channels_;  // one past the last
  const int64_t need_until = last_pos + kHalfTaps + 1;
  return need_until > have_until ? static_cast<std::size_t>(need_until - have_until) : 0;
}

float* Resampler::Append(std::size_t n) {
  const std::size_t old = input_.size();
  input_.resize(old + n * channels_);
  return input_.data() + old;
}

void Resampler::Produce(float* out, std::size_t frames) {
  if (!phase_kernel_)
    ProduceBlended(out, frames);
  else
    ProduceFixed(out, frames);
  // Keep only the frames that later outputs can still reach.
  const int64_t keep_from = pos_ - kHalfTaps + 1;
  if (keep_from > base_) {
    const std::size_t drop = static_cast<std::size_t>(keep_from - base_) * channels_;
    input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(std::min(drop, input_.size())));
    base_ = keep_from;
  }
}

void Resampler::ProduceFixed(float* out, std::size_t frames) {
  for (std::size_t i = 0; i < frames; ++i) {
    const float* w = &(*phase_kernel_)[static_cast<std::size_t>(frac_ / step_) * kTaps];
    const float* x = &input_[static_cast<std::size_t>(pos_ - kHalfTaps + 1 - base_) * channels_];
    if (channels_ == 1)
      out[2 * i] = out[2 * i + 1] = DotMono(w, x);
    else
      DotStereo(w, x, &out[2 * i], &out[2 * i + 1]);
    frac_ += in_rate_;
    pos_ += frac_ / out_rate_;
    frac_ %= out_rate_;
  }
}

void Resampler::ProduceBlended(float* out, std::size_t frames) {
  for (std::size_t i = 0; i < frames; ++i) {
    // Kernel row and blend between neighbouring rows, both from integers.
    const int64_t scaled = frac_ * kPhases;
    const int64_t row = scaled / out_rate_;
    const float blend = static_cast<float>(scaled % out_rate_) / static_cast<float>(out_rate_);
    const float* a = &(*kernel_)[static_cast<std::size_t>(row) * kTaps];
    const float* b = a + kTaps;
    const float* x = &input_[static_cast<std::size_t>(pos_ - kHalfTaps + 1 - base_) * channels_];
    if (channels_ == 1) {
      const float ya = DotMono(a, x), yb = DotMono(b, x);
      out[2 * i] = out[2 * i + 1] = ya + blend * (yb - ya);
    } else {
      float la, ra, lb, rb;
      DotStereo(a, x, &la, &ra);
      DotStereo(b, x, &lb, &rb);
      out[2 * i] = la + blend * (lb - la);
      out[2 * i + 1] = ra + blend * (rb - ra);
    }
    frac_ += in_rate_;
    pos_ += frac_ / out_rate_;
    frac_ %= out_rate_;
  }
}

}  // namespace sound
