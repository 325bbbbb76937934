// The resampler's two ways of reaching an output instant (a kernel per
// output fraction, or a blend of two table rows per frame) give the same
// 16-bit output within one step, for every fixed card rate and layout.
#include "pc/sound/resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Loud music-like input: a few partials near full scale, up to the card's
// Nyquist frequency, so every tap of the kernels matters.
std::vector<float> Signal(int rate, int channels, std::size_t frames) {
  std::vector<float> x(frames * channels);
  for (std::size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) {
      const double t = static_cast<double>(i) / rate;
      x[i * channels + c] = static_cast<float>(0.45 * std::sin(2 * M_PI * (440.0 + 110 * c) * t) +
                                               0.3 * std::sin(2 * M_PI * 0.41 * rate * t) +
                                               0.2 * std::sin(2 * M_PI * 0.093 * rate * t + c));
    }
  return x;
}

std::vector<float> Resample(sound::Resampler& r, const std::vector<float>& in, int channels,
                            std::size_t out_frames) {
  std::vector<float> out(out_frames * 2);
  std::size_t used = 0;
  for (std::size_t done = 0; done < out_frames;) {
    const std::size_t n = std::min<std::size_t>(out_frames - done, 700);
    const std::size_t need = r.InputNeeded(n);
    float* room = r.Append(need);
    for (std::size_t i = 0; i < need * channels; ++i) room[i] = in[(used * channels + i) % in.size()];
    used += need;
    r.Produce(out.data() + done * 2, n);
    done += n;
  }
  return out;
}

int Word(float x) {
  return static_cast<int>(std::clamp(std::floor(x * 32768.0f + 0.5f), -32768.0f, 32767.0f));
}

struct Case {
  int rate;
  int channels;
};

class ResamplerWays : public testing::TestWithParam<Case> {};

TEST_P(ResamplerWays, KernelPerFractionMatchesPerFrameBlendWithinOneStep) {
  const auto [rate, channels] = GetParam();
  const auto in = Signal(rate, channels, 48000);
  sound::Resampler fixed(rate, 48000, channels), blended(rate, 48000, channels, false);
  const auto a = Resample(fixed, in, channels, 96000);
  const auto b = Resample(blended, in, channels, 96000);
  int worst = 0, differing = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const int d = std::abs(Word(a[i]) - Word(b[i]));
    worst = std::max(worst, d);
    differing += d != 0;
  }
  EXPECT_LE(worst, 1);
  // Float rounding alone: a small share of the samples.
  EXPECT_LT(differing, static_cast<int>(a.size() / 100));
}

INSTANTIATE_TEST_SUITE_P(CardRates, ResamplerWays,
                         testing::Values(Case{44100, 1}, Case{44100, 2}, Case{22050, 1}, Case{22050, 2},
                                         Case{48000, 2}),
                         [](const auto& info) {
                           return std::to_string(info.param.rate) +
                                  (info.param.channels == 1 ? "_mono" : "_stereo");
                         });

}  // namespace
