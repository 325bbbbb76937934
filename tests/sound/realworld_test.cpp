// Modules made by other people's tools: real songs play as another player
// plays them, damaged files neither crash nor hang the engine.
#include <gtest/gtest.h>
#include <xmp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "render.h"
#include "spectrum.h"

namespace soundtest {
namespace {

constexpr int kRate = pc::kAudioRate;

struct Rendering {
  std::vector<float> stereo;  // interleaved, kRate
  double seconds = 0;         // the song's length to its first repeat
};

// libxmp's rendering up to the song's first repeat, at most max_seconds.
Rendering RenderWithXmp(const std::vector<uint8_t>& module, double max_seconds) {
  Rendering r;
  xmp_context context = xmp_create_context();
  if (xmp_load_module_from_memory(context, module.data(), static_cast<long>(module.size())) != 0) {
    xmp_free_context(context);
    return r;
  }
  xmp_start_player(context, kRate, 0);
  xmp_frame_info info;
  std::size_t frames = 0;
  while (xmp_play_frame(context) == 0) {
    xmp_get_frame_info(context, &info);
    if (info.loop_count > 0) break;
    const auto* pcm = static_cast<const int16_t*>(info.buffer);
    const std::size_t n = static_cast<std::size_t>(info.buffer_size) / 4;
    frames += n;
    if (frames <= static_cast<std::size_t>(max_seconds * kRate))
      for (std::size_t i = 0; i < 2 * n; ++i) r.stereo.push_back(pcm[i] / 32768.0f);
    if (frames > static_cast<std::size_t>(3600.0 * kRate)) break;  // a song that never repeats
  }
  r.seconds = static_cast<double>(frames) / kRate;
  xmp_end_player(context);
  xmp_release_module(context);
  xmp_free_context(context);
  return r;
}

// Level of each window of `frames` frames, in dB.
std::vector<double> Levels(const std::vector<float>& stereo, std::size_t frames) {
  std::vector<double> levels;
  for (std::size_t at = 0; at + 2 * frames <= stereo.size(); at += 2 * frames)
    levels.push_back(20 * std::log10(Rms(&stereo[at], 2 * frames) + 1e-9));
  return levels;
}

struct SongCase {
  const char* file;
  int channels;
};

class RealSong : public ::testing::TestWithParam<SongCase> {};

// Same length as libxmp plays it, and the same rise and fall of loudness:
// second by second (a quarter of a song shorter than four seconds) within
// 2 dB once the players' overall gains (which
// differ by design) are matched.
TEST_P(RealSong, PlaysLikeLibxmp) {
  const std::string path = RealWorld(GetParam().file);
  if (path.empty()) GTEST_SKIP() << "no real-world modules";
  const std::vector<uint8_t> module = ReadFile(path);
  constexpr double kMaxSeconds = 90;
  const Rendering theirs = RenderWithXmp(module, kMaxSeconds);
  ASSERT_GT(theirs.seconds, 0.5);

  sound::Engine engine;
  Start(engine, DriverProfile("sb16.mse"), module, GetParam().channels);
  const double seconds = engine.SongSeconds();
  EXPECT_NEAR(seconds, theirs.seconds, 0.01 * theirs.seconds + 0.1) << GetParam().file;
  const std::vector<float> ours =
      PullFrames(engine, static_cast<std::size_t>(std::min(seconds, kMaxSeconds) * kRate));

  const std::size_t window = static_cast<std::size_t>(std::min(1.0, seconds / 4) * kRate);
  const std::vector<double> a = Levels(ours, window), b = Levels(theirs.stereo, window);
  const std::size_t n = std::min(a.size(), b.size());
  ASSERT_GT(n, 0u);
  double offset = 0;
  int counted = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (b[i] > -50) offset += a[i] - b[i], ++counted;
  ASSERT_GT(counted, 0);
  offset /= counted;
  double worst = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (b[i] > -50) worst = std::max(worst, std::abs(a[i] - b[i] - offset));
  std::printf("%s: %.2f s (libxmp %.2f s), gain offset %.1f dB, worst window %.2f dB over %zu windows\n",
              GetParam().file, seconds, theirs.seconds, offset, worst, n);
  EXPECT_LT(worst, 2.0) << GetParam().file;
}

INSTANTIATE_TEST_SUITE_P(Songs, RealSong,
                         ::testing::Values(SongCase{"3d_foot.gdm", 4}, SongCase{"LB2_7.GDM", 16},
                                           SongCase{"jupiter.gdm", 6}, SongCase{"small.gdm", 1}));

class DamagedModule : public ::testing::TestWithParam<const char*> {};

// Refused with a reason, or played (what there is of it) for a minute on
// every card without a fault: AddressSanitizer runs watch the reads.
TEST_P(DamagedModule, IsRefusedOrPlayed) {
  const std::string path = RealWorld(GetParam());
  if (path.empty()) GTEST_SKIP() << "no real-world modules";
  const std::vector<uint8_t> module = ReadFile(path);
  for (const char* driver : {"sb1x.mse", "gus.mse"}) {
    sound::Engine engine;
    engine.SetDriver(DriverProfile(driver));
    const std::string error = engine.LoadModule(module);
    if (!error.empty()) {
      std::printf("%s: refused: %s\n", GetParam(), error.c_str());
      EXPECT_FALSE(engine.HasModule());
      EXPECT_FALSE(engine.BeginOutput(32));
      continue;
    }
    ASSERT_TRUE(engine.BeginOutput(32));
    engine.BeginPlayback();
    const std::vector<float> out = PullFrames(engine, 60 * kRate);
    EXPECT_TRUE(
        std::all_of(out.begin(), out.end(), [](float x) { return std::isfinite(x) && std::abs(x) <= 1.0f; }));
  }
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedModule,
                         ::testing::Values("load_gdm_invalid_sample_size.gdm", "load_gdm_samples_bound.gdm",
                                           "load_gdm_truncated.gdm", "load_gdm_truncated_header.gdm",
                                           "play_gdm_bad_loop.gdm"));

}  // namespace
}  // namespace soundtest
