// The show's three songs as the two module players see them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "music/gdm_format.h"
#include "module_probe.h"
#include "run_program.h"

namespace {

using compose_test::IntegratedLoudness;
using compose_test::PeakLevel;

struct SongCase {
  const char* file;
  double minSeconds;
  double maxSeconds;
  int loopOrder;  // the order the song comes round to after its last
};

// intro.GDM sits under a title sequence of 12.8 s, resten.GDM under a curve
// scroller of 143.6 s that hears it come round to its main theme (the third
// order, after the build-up), and blaha.GDM under the picture and the closing
// text, 37.1 s that it fills without coming round.
const SongCase kSongs[] = {
    {"intro.GDM", 20, 40, 0},
    {"resten.GDM", 60, 600, 2},
    {"blaha.GDM", 37.1, 600, 0},
};

std::vector<uint8_t> Shipped(const char* file) {
  std::string bytes = testing_support::ReadFile(std::string(DRAMOR_SOURCE_DIR) + "/data/" + file);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

int MappedChannels(const std::vector<uint8_t>& module) {
  music::GdmHeader header;
  std::memcpy(&header, module.data(), sizeof header);
  return music::CountChannels(header);
}

void PrintTo(const SongCase& c, std::ostream* os) { *os << c.file; }

class SongTest : public testing::TestWithParam<SongCase> {};

TEST_P(SongTest, BothPlayersAgreeOnItsShapeAndLength) {
  const auto module = Shipped(GetParam().file);
  ASSERT_GE(module.size(), sizeof(music::GdmHeader));
  auto mpt = compose_test::OpenmptFacts(module);
  auto xmp = compose_test::XmpFacts(module);
  ASSERT_TRUE(mpt.has_value()) << "libopenmpt does not load it";
  ASSERT_TRUE(xmp.has_value()) << "libxmp does not load it";
  EXPECT_EQ(mpt->channels, xmp->channels);
  EXPECT_EQ(mpt->orders, xmp->orders);
  EXPECT_EQ(mpt->patterns, xmp->patterns);
  // The players round tick lengths differently, by well under a row.
  EXPECT_NEAR(mpt->seconds, xmp->seconds, 0.1);
  EXPECT_GE(mpt->seconds, GetParam().minSeconds);
  EXPECT_LE(mpt->seconds, GetParam().maxSeconds);
  EXPECT_GE(mpt->channels, 4);
  EXPECT_LE(mpt->channels, 8);
  // The show opens as many output channels as the map names.
  EXPECT_EQ(MappedChannels(module), mpt->channels);
}

TEST_P(SongTest, BothPlayersComeRoundToTheSameOrder) {
  const auto module = Shipped(GetParam().file);
  const auto mpt = compose_test::OpenmptFacts(module);
  ASSERT_TRUE(mpt.has_value());
  // Half a second past the end, the song plays the order it came round to.
  EXPECT_EQ(compose_test::OpenmptOrderAt(module, mpt->seconds + 0.5), GetParam().loopOrder);
  EXPECT_EQ(compose_test::XmpOrderAt(module, mpt->seconds + 0.5), GetParam().loopOrder);
}

TEST_P(SongTest, NeitherPlayerClips) {
  const auto module = Shipped(GetParam().file);
  const auto mpt = compose_test::RenderOpenmpt(module, 48000);
  const auto xmp = compose_test::RenderXmp(module, 48000);
  ASSERT_FALSE(mpt.empty());
  ASSERT_FALSE(xmp.empty());
  EXPECT_LT(PeakLevel(mpt), 0.9f);
  // libxmp renders to 16 bits and saturates there, so a clipped song reads 1.0.
  EXPECT_LT(PeakLevel(xmp), 0.99f);
}

// Level in dB of each half second of the left and right sum.
std::vector<double> LevelsOverTime(const std::vector<float>& stereo) {
  const size_t block = 24000;
  std::vector<double> levels;
  for (size_t start = 0; start + block <= stereo.size() / 2; start += block) {
    double power = 0;
    for (size_t i = start; i < start + block; ++i) {
      double m = 0.5 * (stereo[2 * i] + stereo[2 * i + 1]);
      power += m * m;
    }
    levels.push_back(10 * std::log10(power / block + 1e-12));
  }
  return levels;
}

// The two players mix at different overall gains; apart from that, every
// half second of the song comes out equally loud in both.
TEST_P(SongTest, BothPlayersRenderTheSameLevelsOverTime) {
  const auto module = Shipped(GetParam().file);
  const auto mpt = LevelsOverTime(compose_test::RenderOpenmpt(module, 48000));
  const auto xmp = LevelsOverTime(compose_test::RenderXmp(module, 48000));
  const size_t n = std::min(mpt.size(), xmp.size());
  ASSERT_GT(n, 10u);
  EXPECT_LE(std::max(mpt.size(), xmp.size()) - n, 1u);
  double offset = 0;
  for (size_t i = 0; i < n; ++i) offset += xmp[i] - mpt[i];
  offset /= n;
  for (size_t i = 0; i < n; ++i) {
    EXPECT_NEAR(xmp[i] - mpt[i], offset, 1.5) << "at " << i * 0.5 << " s";
  }
}

INSTANTIATE_TEST_SUITE_P(Shipped, SongTest, testing::ValuesIn(kSongs),
                         [](const testing::TestParamInfo<SongCase>& info) {
                           std::string name = info.param.file;
                           return name.substr(0, name.find('.'));
                         });

std::vector<double> Loudness(std::vector<float> (*render)(const std::vector<uint8_t>&, int)) {
  std::vector<double> lufs;
  for (const SongCase& song : kSongs) lufs.push_back(IntegratedLoudness(render(Shipped(song.file), 48000)));
  return lufs;
}

TEST(SongLoudness, TheThreeSongsLieWithinTwoLoudnessUnits) {
  for (auto render : {compose_test::RenderOpenmpt, compose_test::RenderXmp}) {
    const auto lufs = Loudness(render);
    for (double l : lufs) ASSERT_TRUE(std::isfinite(l));
    auto [lo, hi] = std::minmax_element(lufs.begin(), lufs.end());
    EXPECT_LE(*hi - *lo, 2.0) << "intro " << lufs[0] << ", resten " << lufs[1] << ", blaha " << lufs[2]
                              << " LUFS";
  }
}

void WriteWav(const std::string& path, const std::vector<float>& stereo) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
  auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
  const uint32_t bytes = static_cast<uint32_t>(stereo.size() * 2);
  std::fwrite("RIFF", 1, 4, f);
  u32(36 + bytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(1);
  u16(2);
  u32(48000);
  u32(48000 * 4);
  u16(4);
  u16(16);
  std::fwrite("data", 1, 4, f);
  u32(bytes);
  for (float s : stereo)
    u16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767))));
  std::fclose(f);
}

// Our own measure against ffmpeg's ebur128 filter, on one song.
TEST(SongLoudness, OwnMeasureAgreesWithFfmpeg) {
  if (std::system("ffmpeg -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
  const auto stereo = compose_test::RenderOpenmpt(Shipped("blaha.GDM"), 48000);
  const std::string dir = testing_support::MakeScratchDir("compose_loudness");
  const std::string wav = dir + "/blaha.wav";
  WriteWav(wav, stereo);
  auto run = testing_support::RunProgram("/bin/sh",
                                         {"-c", "ffmpeg -hide_banner -nostats -i '" + wav +
                                                    "' -af ebur128 -f null - 2>&1 | grep ' I:' | tail -1"});
  ASSERT_EQ(run.exit_code, 0);
  double ffmpegLufs = 0;
  ASSERT_EQ(std::sscanf(run.out.c_str(), " I: %lf", &ffmpegLufs), 1) << run.out;
  EXPECT_NEAR(IntegratedLoudness(stereo), ffmpegLufs, 0.3);
}

}  // namespace
