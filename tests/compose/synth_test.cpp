// Synthesised samples: loops that join up, and fades that end in silence.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "synth.h"

namespace {

compose::Instrument Sustained(compose::Wave wave) {
  compose::Instrument ins;
  ins.name = "pad";
  ins.wave = wave;
  ins.attackMs = 30;
  ins.decayMs = 200;
  ins.sustain = 0.6;
  return ins;
}

std::string WaveName(const testing::TestParamInfo<compose::Wave>& info) {
  static const char* const kNames[] = {"Sine", "Square", "Saw", "Triangle", "Pulse"};
  return kNames[static_cast<int>(info.param)];
}

class SustainedWave : public testing::TestWithParam<compose::Wave> {};

// A loop starting on a cycle boundary and holding whole cycles repeats the
// waveform exactly, so the jump from its end back to its start is inaudible.
TEST_P(SustainedWave, LoopsOverWholeCycles) {
  const auto s = compose::Synthesise(Sustained(GetParam()));
  ASSERT_GE(s.loopStart, 0);
  EXPECT_EQ(s.loopStart % compose::kCycle, 0);
  EXPECT_EQ((s.pcm.size() - s.loopStart) % compose::kCycle, 0u);
  for (size_t i = s.loopStart; i < s.pcm.size(); ++i) {
    ASSERT_LE(std::abs(s.pcm[i] - s.pcm[i - compose::kCycle]), 1) << "at " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Waves, SustainedWave,
                         testing::Values(compose::Wave::Sine, compose::Wave::Square, compose::Wave::Saw,
                                         compose::Wave::Triangle, compose::Wave::Pulse),
                         WaveName);

TEST(Synth, DrawnCycleIsPlayedAsDrawn) {
  compose::Instrument ins = Sustained(compose::Wave::Drawn);
  ins.drawn = {0, 1, 0, -1};
  ins.attackMs = 0;
  ins.decayMs = 1;
  ins.sustain = 1;
  const auto s = compose::Synthesise(ins);
  // A quarter of the way through each cycle the triangle peaks.
  EXPECT_EQ(s.pcm[s.loopStart + compose::kCycle / 4], 128 + 127);
  EXPECT_EQ(s.pcm[s.loopStart + 3 * compose::kCycle / 4], 128 - 127);
  EXPECT_EQ(s.pcm[s.loopStart], 128);
}

TEST(Synth, ADecayingSoundEndsInSilenceWithoutALoop) {
  compose::Instrument ins;
  ins.name = "kick";
  ins.sweepFromHz = 180;
  ins.sweepToHz = 45;
  ins.sweepMs = 60;
  ins.attackMs = 0;
  ins.decayMs = 250;
  const auto s = compose::Synthesise(ins);
  EXPECT_EQ(s.loopStart, -1);
  EXPECT_EQ(static_cast<long>(s.pcm.size()), std::lround(0.25 * compose::kSampleRate));
  EXPECT_EQ(s.pcm.back(), 128);
}

// Detuning moves the rate the sample plays at, not the sample.
TEST(Synth, DetuneMovesThePlaybackRate) {
  compose::Instrument ins = Sustained(compose::Wave::Saw);
  EXPECT_EQ(compose::PlaybackRate(ins), compose::kSampleRate);
  const auto plain = compose::Synthesise(ins);
  ins.detuneCents = 1200;
  EXPECT_EQ(compose::PlaybackRate(ins), 2 * compose::kSampleRate);
  ins.detuneCents = 10;
  EXPECT_EQ(compose::PlaybackRate(ins), 16823);  // 16726 * 2^(10/1200)
  EXPECT_EQ(compose::Synthesise(ins).pcm, plain.pcm);
}

TEST(Synth, NoiseFollowsItsSeed) {
  compose::Instrument ins;
  ins.wave = compose::Wave::Noise;
  ins.decayMs = 50;
  const auto a = compose::Synthesise(ins);
  ins.seed = 2;
  const auto b = compose::Synthesise(ins);
  EXPECT_EQ(compose::Synthesise(ins).pcm, b.pcm);
  EXPECT_NE(a.pcm, b.pcm);
}

}  // namespace
