// The picture scene: the picture and its palette from the file, the corner
// square, the volume ramp, the ten-second hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "pc/host.h"
#include "pc/pc.h"
#include "scene_harness.h"
#include "scratch_folder.h"
#include "scenes/scenes.h"
#include "screen/pages.h"
#include "screen/palette.h"
#include "program/options.h"

namespace {

// Values below 192 only, one byte each: the picture's data fit the reader's
// 65535-byte buffer.
uint8_t PixelAt(int x, int y) { return static_cast<uint8_t>(1 + (x * 3 + y) % 190); }
uint8_t PaletteByte(int i) { return static_cast<uint8_t>((i * 37 + 11) & 0xFF); }

// A 320 x 200 PCX picture: 128 header bytes that nothing reads, the pixels
// (values of 192 and more as runs of one), the 768-byte palette.
std::string PcxFixture() {
  std::string pcx(128, '\0');
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const uint8_t v = PixelAt(x, y);
      if (v >= 192) pcx += static_cast<char>(0xC1);
      pcx += static_cast<char>(v);
    }
  }
  pcx += '\x0C';
  for (int i = 0; i < 768; ++i) pcx += static_cast<char>(PaletteByte(i));
  return pcx;
}

// A fade-in from black reaches the brightest target component after that
// many steps; the remaining of its 64 steps change nothing.
int StepsPastTheTop() {
  int top = 0;
  for (int i = 0; i < 768; ++i) top = std::max(top, PaletteByte(i) >> 2);
  return 64 - top;
}

struct Watch {
  std::vector<uint8_t> shown;  // display pixels while at full palette
  int full_frames = 0;
  int colour0_frames = 0;  // the cleared display under the picture's palette
  int black_frames_before_light = 0;
  bool lit = false;
  std::vector<uint8_t> target;
} watch;

void Hook(vhost::Options& o) {
  watch = Watch{};
  for (int i = 0; i < 768; ++i) watch.target.push_back(PaletteByte(i) >> 2);
  o.frames_all = true;
  o.on_frame = [](uint64_t, const pc::Picture& p) {
    if (std::memcmp(p.dac, watch.target.data(), 768) == 0) {
      bool cleared = true;
      for (uint8_t v : p.pixels) cleared = cleared && v == 0;
      if (cleared) {
        ++watch.colour0_frames;
      } else {
        ++watch.full_frames;
        watch.shown.assign(p.pixels, p.pixels + 64000);
      }
    }
    bool dark = true;
    for (uint8_t v : p.dac) dark = dark && v == 0;
    if (p.pixels[64000 - 1] != 0 && !watch.lit) {
      if (dark)
        ++watch.black_frames_before_light;
      else
        watch.lit = true;
    }
  };
}

TEST(PictureScene, ShowsThePictureWithItsPaletteAndABlankCornerForTenSeconds) {
  testing_support::ScratchFolder dir("picture_scene");
  dir.Write("pic.dat", PcxFixture());
  show::SoundOff = 1;
  vhost::Options o;
  Hook(o);
  ASSERT_EQ(scenetest::RunScene(&scenes::PictureScene, o), 0);
  EXPECT_EQ(std::vector<uint8_t>(screen::TargetPalette, screen::TargetPalette + 768), watch.target);
  ASSERT_EQ(watch.shown.size(), 64000u);
  int differ = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const uint8_t want = (x < 19 && y < 19) ? 0 : PixelAt(x, y);
      differ += watch.shown[y * 320 + x] != want;
    }
  }
  EXPECT_EQ(differ, 0);
  // 10000 ms at 70.086 retraces a second: the full palette shows for 701
  // retraces of the hold, and for those fade-in steps that find every
  // component already at its target.
  EXPECT_EQ(watch.full_frames, 701 + StepsPastTheTop());
  // The palette reaches the DAC with the picture's load, before the black-out:
  // the black-out's retrace shows the cleared display in the picture's colour 0.
  EXPECT_EQ(watch.colour0_frames, 1);
  // No ramp: the first fade step follows the first retrace that shows the picture.
  EXPECT_EQ(watch.black_frames_before_light, 1);
  EXPECT_TRUE(scenetest::EventsOf({"StartSong", "StopSong", "PlaybackVolume"}).empty());
  // The fade-out leaves the display black.
  for (int i = 0; i < 256; ++i) {
    uint8_t r, g, b;
    screen::GetDacColor(static_cast<uint8_t>(i), r, g, b);
    ASSERT_EQ(r | g | b, 0) << i;
  }
}

TEST(PictureScene, WithMusicSong3RampsUpIn65StepsOf10msBeforeTheFadeIn) {
  testing_support::ScratchFolder dir("picture_scene_music");
  dir.Write("pic.dat", PcxFixture());
  show::SoundOff = 0;
  vhost::Options o;
  Hook(o);
  ASSERT_EQ(scenetest::RunScene(&scenes::PictureScene, o), 0);
  show::SoundOff = 1;
  EXPECT_EQ(scenetest::IntArgs("StartSong"), std::vector<int>{3});
  EXPECT_TRUE(scenetest::Events("StopSong").empty()) << "song 3 plays on into the end scroller";
  const auto volumes = scenetest::Events("PlaybackVolume");
  ASSERT_EQ(volumes.size(), 66u);
  for (int v = 0; v <= 65; ++v) EXPECT_EQ(std::stoi(volumes[v].args), v);
  for (int v = 2; v <= 65; ++v) EXPECT_NEAR(volumes[v].us - volumes[v - 1].us, 10000, 1) << v;
  // 650 ms of black before the first fade step: 45 or 46 retraces.
  EXPECT_GE(watch.black_frames_before_light, 45);
  EXPECT_LE(watch.black_frames_before_light, 46);
  EXPECT_EQ(watch.full_frames, 701 + StepsPastTheTop());
}

struct EscCase {
  const char* when;
  int64_t esc_ms;
  bool ends_show;
};

class PictureEsc : public ::testing::TestWithParam<EscCase> {};

// With music: the ramp until 0.66 s, the fade-in until about 1.6 s, the hold
// until about 11.6 s, the fade-out until about 12.5 s.
TEST_P(PictureEsc, EscIsReadOnlyInTheHoldAndThenEndsTheShow) {
  const EscCase& c = GetParam();
  testing_support::ScratchFolder dir("picture_scene_esc");
  dir.Write("pic.dat", PcxFixture());
  show::SoundOff = 0;
  vhost::Options o;
  Hook(o);
  o.keys.push_back({c.esc_ms, 5, 27, 1});
  EXPECT_EQ(scenetest::RunScene(&scenes::PictureScene, o), 0);
  show::SoundOff = 1;
  const auto scenes_seen = scenetest::Events("Scene");
  EXPECT_EQ(!scenes_seen.empty() && scenes_seen.back().args == "ExitToText", c.ends_show) << c.when;
  EXPECT_EQ(scenetest::IntArgs("KeyRead").size(), c.ends_show ? 1u : 0u) << c.when;
}

INSTANTIATE_TEST_SUITE_P(Keys, PictureEsc,
                         ::testing::Values(EscCase{"during the ramp", 300, true},
                                           EscCase{"during the fade-in", 1000, true},
                                           EscCase{"during the hold", 5000, true},
                                           EscCase{"during the fade-out", 12000, false}),
                         [](const auto& info) { return std::to_string(info.index); });

}  // namespace
