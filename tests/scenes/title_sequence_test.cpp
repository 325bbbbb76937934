// The title sequence: six screens of glyphs, their fades and holds, and the
// volume ramps around them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "assets/font.h"
#include "pc/host.h"
#include "scene_harness.h"
#include "scenes/scenes.h"
#include "scenes/title_sequence.h"
#include "screen/palette.h"
#include "program/options.h"
#include "program/random.h"

namespace {

struct Screen {
  int base_x;
  std::string text;
};
const std::vector<Screen> kScreens = {
    {130, "DRAMOR"},           {120, "PRESENTS"}, {105, "! 15 'TH !"},
    {75, "A SMALL MINI DEMO"}, {120, "CODED ON"}, {100, "B\x8FNU-DOR '99"},
};

constexpr uint32_t kSeed = 0x12345678;

// What the monitor showed: each distinct non-black picture once, and for
// each how many retraces showed it at the full target palette.
struct Seen {
  std::vector<std::vector<uint8_t>> screens;
  std::vector<int> full_frames;
  std::vector<uint8_t> target;
  int black_frames_before_first_light = 0;
  bool lit = false;
} seen;

void Watch(vhost::Options& o) {
  seen = Seen{};
  seen.target = scenetest::TitlePaletteWith220();
  o.frames_all = true;
  o.on_frame = [](uint64_t, const pc::Picture& p) {
    std::vector<uint8_t> px(p.pixels, p.pixels + sizeof p.pixels);
    bool blank = true;
    for (uint8_t b : px) blank = blank && b == 0;
    if (!blank && (seen.screens.empty() || seen.screens.back() != px)) {
      seen.screens.push_back(px);
      seen.full_frames.push_back(0);
    }
    bool dark = true;
    for (int i = 0; i < 768; ++i) dark = dark && p.dac[i] == 0;
    if (!seen.screens.empty() && !seen.lit) {
      if (dark)
        ++seen.black_frames_before_first_light;
      else
        seen.lit = true;
    }
    if (!seen.screens.empty() && std::memcmp(p.dac, seen.target.data(), 768) == 0) ++seen.full_frames.back();
  };
}

void TitleFromFixedSeed() {
  show::RandSeed = kSeed;
  scenes::TitleSequence();
}

TEST(TitleSequence, GlyphsStandAtTheTableXAndAtY89Or90OneDrawEach) {
  show::SoundOff = 1;
  vhost::Options o;
  Watch(o);
  ASSERT_EQ(scenetest::RunScene(&TitleFromFixedSeed, o), 0);
  ASSERT_EQ(seen.screens.size(), kScreens.size());
  uint32_t state = kSeed;
  int draws = 0;
  for (std::size_t s = 0; s < kScreens.size(); ++s) {
    const std::vector<uint8_t>& px = seen.screens[s];
    int lit = 0;
    for (uint8_t b : px) lit += b != 0;
    const std::string& text = kScreens[s].text;
    EXPECT_EQ(lit, static_cast<int>(text.size())) << "screen " << s + 1;
    for (std::size_t k = 1; k <= text.size(); ++k) {
      // The test font's glyph g is one pixel of colour g at its corner.
      const int glyph = assets::GlyphIndex(static_cast<uint8_t>(text[k - 1]));
      state = state * 134775813u + 1u;
      const int r = static_cast<int>((static_cast<uint64_t>(state) * 2) >> 32);
      ++draws;
      const int x = kScreens[s].base_x + 10 * static_cast<int>(k);
      EXPECT_EQ(px[(90 - r) * 320 + x], glyph) << "screen " << s + 1 << " char " << k;
      EXPECT_EQ(px[(89 + r) * 320 + x], 0) << "screen " << s + 1 << " char " << k;
    }
  }
  EXPECT_EQ(draws, 61);
  EXPECT_EQ(show::RandSeed, state) << "the title draws once per character and no more";
  EXPECT_EQ(scenes::TitleHold, 1);
  // Screen 6's second character is the code page 437 "Å", glyph 37.
  EXPECT_EQ(assets::GlyphIndex(0x8F), 37);
}

TEST(TitleSequence, FadesClimbToTheCapturedPaletteAndHoldOneFrameOrOneSecond) {
  show::SoundOff = 1;
  vhost::Options o;
  Watch(o);
  ASSERT_EQ(scenetest::RunScene(&TitleFromFixedSeed, o), 0);
  // Entry 220 was set before the capture, so every fade-in climbs to it.
  EXPECT_EQ(std::vector<uint8_t>(screen::TargetPalette, screen::TargetPalette + 768), seen.target);
  // The brightest component, 63, is reached by the 63rd fade-in step, so the
  // full palette shows from the retrace of the 64th. A hold of 1 ms adds the
  // one retrace before the fade-out's first step; 1000 ms adds 71 at 70.086
  // Hz; screen 6 has no hold and still shows the same two.
  EXPECT_EQ(seen.full_frames, (std::vector<int>{2, 2, 72, 2, 2, 2}));
  // Without music the fade-in starts at once: its first step follows the
  // first retrace that has screen 1 in display memory, still black.
  EXPECT_EQ(seen.black_frames_before_first_light, 1);
  // 1 black-out retrace, 12 fades of 64 and the screen-3 second: the scene's length.
  const double frames = scenetest::Events("Frame").size();
  EXPECT_NEAR(frames, 1 + 1 + 12 * 64 + 70, 2);
  EXPECT_TRUE(scenetest::EventsOf({"StartSong", "StopSong", "PlaybackVolume"}).empty());
}

TEST(TitleSequence, WithMusicTheVolumeRampsUpIn8msStepsAndDownIn5msSteps) {
  show::SoundOff = 0;
  vhost::Options o;
  Watch(o);
  ASSERT_EQ(scenetest::RunScene(&TitleFromFixedSeed, o), 0);
  show::SoundOff = 1;
  const auto music = scenetest::EventsOf({"StartSong", "StopSong", "PlaybackVolume"});
  ASSERT_EQ(music.size(), 1u + 1 + 64 + 66 + 1);
  EXPECT_EQ(music.front().name + " " + music.front().args, "StartSong 1");
  EXPECT_EQ(music.back().name, "StopSong");
  std::vector<int> volumes;
  for (const auto& e : music) {
    if (e.name == "PlaybackVolume") volumes.push_back(std::stoi(e.args));
  }
  std::vector<int> want{0};
  for (int v = 1; v <= 64; ++v) want.push_back(v);
  for (int v = 65; v >= 0; --v) want.push_back(v);
  EXPECT_EQ(volumes, want);
  // Steps of the ramps, in microseconds (the trace truncates to whole ones).
  for (std::size_t i = 2; i <= 64; ++i) EXPECT_NEAR(music[i + 1].us - music[i].us, 8000, 1) << i;
  for (std::size_t i = 67; i < 66 + 66; ++i) EXPECT_NEAR(music[i + 1].us - music[i].us, 5000, 1) << i;
  // The last step's delay comes before the song stops.
  EXPECT_NEAR(music.back().us - music[music.size() - 2].us, 5000, 1);
  // Screen 1 stays black through the 64 steps of the ramp: 512 ms, 36 or 37 retraces.
  EXPECT_GE(seen.black_frames_before_first_light, 36);
  EXPECT_LE(seen.black_frames_before_first_light, 37);
}

struct EscCase {
  const char* when;
  int64_t esc_ms;
  bool ends_show;     // read inside the title's holds
  int screens_shown;  // distinct screens that reached the display
};

class TitleEsc : public ::testing::TestWithParam<EscCase> {};

TEST_P(TitleEsc, AnEscIsReadAtTheNextHoldAndEndsTheShow) {
  const EscCase& c = GetParam();
  show::SoundOff = 1;
  vhost::Options o;
  Watch(o);
  o.keys.push_back({c.esc_ms, 5, 27, 1});
  EXPECT_EQ(scenetest::RunScene(&TitleFromFixedSeed, o), 0);
  const auto exits = scenetest::Events("Scene");
  EXPECT_EQ(!exits.empty() && exits.back().args == "ExitToText", c.ends_show) << c.when;
  EXPECT_EQ(static_cast<int>(seen.screens.size()), c.screens_shown) << c.when;
  const auto reads = scenetest::IntArgs("KeyRead");
  if (c.ends_show) {
    EXPECT_EQ(reads, std::vector<int>{27}) << c.when;
  } else {
    EXPECT_TRUE(reads.empty()) << c.when;
    EXPECT_TRUE(pc::KeyPressed()) << "the Esc waits in the buffer for the curve scroller";
  }
}

// Without music: screen 1 fades in over retraces 2 to 65 (0.03 to 0.93 s),
// screen 3 holds from 4.6 to 5.6 s, screen 5 fades out from 9.26 to 10.16 s.
INSTANTIATE_TEST_SUITE_P(Keys, TitleEsc,
                         ::testing::Values(EscCase{"during screen 1's fade-in", 200, true, 1},
                                           EscCase{"during screen 3's hold", 5000, true, 3},
                                           EscCase{"after screen 5's hold, left for the next reader", 9600,
                                                   false, 6}),
                         [](const auto& info) { return std::to_string(info.index); });

}  // namespace
