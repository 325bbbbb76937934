// The five cards as heard: what their renderings hold and what they cannot.
#include <gtest/gtest.h>

#include <cmath>

#include "render.h"
#include "spectrum.h"
#include "test_modules.h"

namespace soundtest {
namespace {

constexpr double kHostRate = pc::kAudioRate;
constexpr std::size_t kFft = 8192;

// One second after a quarter second of settling.
std::vector<float> RenderSecond(const std::string& driver, const std::vector<uint8_t>& module, int channels) {
  sound::Engine engine;
  Start(engine, DriverProfile(driver), module, channels);
  PullFrames(engine, 12000);
  return PullFrames(engine, 48000);
}

struct BandCase {
  const char* driver;
  int channels;
  double nyquist_hz;  // half the card's rate
};

class CardBandwidth : public ::testing::TestWithParam<BandCase> {};

// Wide-band noise through each card: what lies above the card's Nyquist
// frequency is removed, what lies well below it passes.
TEST_P(CardBandwidth, NothingAboveTheCardsNyquistFrequency) {
  const BandCase& c = GetParam();
  const std::vector<float> out = RenderSecond(c.driver, NoiseModule(), c.channels);
  const std::vector<double> s = PowerSpectrum(Mono(out), kFft);
  const double total = BandPower(s, kHostRate, 0, kHostRate / 2);
  const double above = BandPower(s, kHostRate, c.nyquist_hz, kHostRate / 2);
  const double pass = BandPower(s, kHostRate, 0.25 * c.nyquist_hz, 0.75 * c.nyquist_hz);
  ASSERT_GT(total, 1e-4);
  EXPECT_LT(Decibels(above / total), -70.0) << c.driver;
  // White noise: half the band holds about half the power.
  EXPECT_GT(pass / total, 0.4) << c.driver;
}

INSTANTIATE_TEST_SUITE_P(Cards, CardBandwidth,
                         ::testing::Values(BandCase{"sb1x.mse", 4, 11025}, BandCase{"sbpro.mse", 4, 11025},
                                           BandCase{"SB2x.MSE", 4, 22050}, BandCase{"sb16.mse", 4, 22050},
                                           BandCase{"gus.mse", 14, 22050},
                                           BandCase{"gus.mse", 32, 19293 / 2.0}));

struct NoiseCase {
  const char* driver;
  int bits;
  double rate;  // the card's
};

class CardNoiseFloor : public ::testing::TestWithParam<NoiseCase> {};

// A quiet 689 Hz tone (about -35 dBFS): what remains of the spectrum away
// from it, within the pass band, is the quantisation noise of the card's
// bits, (2^(1-bits))^2 / 12 spread evenly up to the card's Nyquist frequency.
TEST_P(CardNoiseFloor, MatchesTheCardsBits) {
  const NoiseCase& c = GetParam();
  const std::vector<float> out = RenderSecond(c.driver, ToneModule(64, 3000), 4);
  const std::vector<double> s = PowerSpectrum(Mono(out), kFft);
  const double tone_hz = 44100.0 / 64, lo = 20, hi = 9000, gap = 40;
  const double tone = BandPower(s, kHostRate, tone_hz - gap, tone_hz + gap);
  const double noise =
      BandPower(s, kHostRate, lo, tone_hz - gap) + BandPower(s, kHostRate, tone_hz + gap, hi);
  const double lsb = std::ldexp(1.0, 1 - c.bits);
  const double expected = lsb * lsb / 12 * (hi - lo - 2 * gap) / (c.rate / 2);
  ASSERT_GT(tone, 1e-4);
  EXPECT_NEAR(Decibels(noise), Decibels(expected), 4.0) << c.driver;
}

INSTANTIATE_TEST_SUITE_P(Cards, CardNoiseFloor,
                         ::testing::Values(NoiseCase{"sb1x.mse", 8, 22050}, NoiseCase{"SB2x.MSE", 8, 44100},
                                           NoiseCase{"sbpro.mse", 8, 22050}, NoiseCase{"sb16.mse", 16, 44100},
                                           NoiseCase{"gus.mse", 16, 44100}));

struct RateCase {
  int voices;
  int rate;
};

class GravisRate : public ::testing::TestWithParam<RateCase> {};

// The GF1's documented rates: never fewer than 14 voices are served.
TEST_P(GravisRate, FollowsTheVoiceCount) {
  sound::Engine engine;
  Start(engine, DriverProfile("gus.mse"), ToneModule(64, 3000), GetParam().voices);
  EXPECT_EQ(engine.OutputRate(), GetParam().rate);
}

INSTANTIATE_TEST_SUITE_P(Voices, GravisRate,
                         ::testing::Values(RateCase{0, 44100}, RateCase{4, 44100}, RateCase{14, 44100},
                                           RateCase{15, 41160}, RateCase{16, 38587}, RateCase{19, 32494},
                                           RateCase{28, 22050}, RateCase{32, 19293}));

TEST(FixedRateCards, IgnoreTheVoiceCount) {
  for (const char* driver : {"sb1x.mse", "SB2x.MSE", "sbpro.mse", "sb16.mse"}) {
    sound::Engine engine;
    Start(engine, DriverProfile(driver), ToneModule(64, 3000), 32);
    EXPECT_EQ(engine.OutputRate(), DriverProfile(driver).rate) << driver;
  }
}

// The host may ask for any number of frames at a time; the music is the same.
TEST(Rendering, DoesNotDependOnHowItIsPulled) {
  for (const char* driver : {"sb1x.mse", "gus.mse"}) {
    sound::Engine a, b;
    Start(a, DriverProfile(driver), NoiseModule(), 20);
    Start(b, DriverProfile(driver), NoiseModule(), 20);
    EXPECT_EQ(PullFrames(a, 30000, 1024), PullFrames(b, 30000, 77)) << driver;
  }
}

}  // namespace
}  // namespace soundtest
