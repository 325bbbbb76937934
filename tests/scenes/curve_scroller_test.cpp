// The curve scroller: the spiral's boxes, the drift, the pulse on the DOS
// clock's beat, the text strip, the rise and fall of volume and palette.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "assets/font.h"
#include "assets/scroll_text.h"
#include "pc/host.h"
#include "pc/pc.h"
#include "scene_harness.h"
#include "scenes/curve_scroller.h"
#include "scenes/curve_table.h"
#include "scenes/scenes.h"
#include "scenes/time_of_day.h"
#include "screen/pages.h"
#include "screen/palette.h"
#include "program/options.h"
#include "program/random.h"

namespace {

// The state of one frame, taken at the retrace the frame waits for before
// its copy to the display: the frame's work is done, its picture not yet shown.
struct Sample {
  int16_t frame, drift_x, drift_y, box_size;
  int32_t pulse_start, time;
  std::vector<uint8_t> strip;  // ComposePage rows 188 to 199
  std::vector<uint8_t> dac;
};

struct Watch {
  bool in_scene = false;
  std::vector<Sample> samples;
  std::map<int, std::vector<uint8_t>> effect;  // EffectPage at chosen frames
  std::set<int> effect_frames;
  std::vector<uint8_t> target_before;
  std::string text;
} watch;

void Hook(vhost::Options& o) {
  o.frames_all = true;
  o.on_frame = [](uint64_t, const pc::Picture& p) {
    if (!watch.in_scene) return;
    Sample s;
    s.frame = scenes::CurveFrame;
    s.drift_x = scenes::DriftX;
    s.drift_y = scenes::DriftY;
    s.box_size = scenes::BoxSize;
    s.pulse_start = scenes::PulseStart;
    s.time = scenes::TimeOfDay();
    if (watch.samples.size() < 200) {
      s.strip.assign(screen::ComposePage + 188 * 320, screen::ComposePage + 64000);
      s.dac.assign(p.dac, p.dac + 768);
    }
    watch.samples.push_back(std::move(s));
    if (watch.effect_frames.count(scenes::CurveFrame)) {
      watch.effect[scenes::CurveFrame].assign(screen::EffectPage, screen::EffectPage + 64000);
    }
  };
}

// The scene as the show starts it: the table built, a black display and the
// title palette as the target.
void Scene() {
  scenes::BuildCurveTable();
  scenes::DriftX = scenes::DriftY = 0;
  screen::CaptureTargetPalette();
  screen::ZeroPalette();
  watch.target_before.assign(screen::TargetPalette, screen::TargetPalette + 768);
  std::memset(assets::ScrollText, 'Z', sizeof assets::ScrollText);  // bytes past the text: never shown
  std::memcpy(assets::ScrollText, watch.text.data(), watch.text.size());
  assets::ScrollTextLength = static_cast<int16_t>(watch.text.size());
  show::RandSeed = 99;
  watch.in_scene = true;
  scenes::CurveScroller();
  watch.in_scene = false;
}

void Reset(const std::string& text = "AB1") {
  watch = Watch{};
  watch.text = text;
}

// The position of box k in a frame, from the closed form of the spiral: the
// centre at (148 + DriftX, 93 + DriftY), distance k, the phase P of the box
// and the turn T of the frame.
void ExpectedBoxes(int frame_before, int drift_x, int drift_y, int size, std::vector<uint8_t>& page) {
  page.assign(64000, 0);
  const double t = frame_before * std::numbers::pi / 180;
  for (int k = 2; k <= 90; ++k) {
    const auto p = static_cast<int16_t>(-191 + 89 * frame_before + (k - 2));
    const long x = std::lround(drift_x + 148 + k * std::cos(p + t));
    const long y = std::lround(drift_y + 93 - k * std::sin(p - t));
    if (x < 8 || x > 312 || y < 8 || y > 192) continue;
    for (int j = 0; j < size; ++j) {
      for (int i = 0; i < size; ++i) page[(y + j) * 320 + x + i] = 254;
    }
  }
}

TEST(CurveScroller, BoxesLieOnTheSpiralAroundTheDriftingCentre) {
  Reset();
  show::SoundOff = 1;
  watch.effect_frames = {1, 2, 3, 46, 91, 136, 371, 372, 1000};
  vhost::Options o;
  Hook(o);
  o.keys.push_back({1100 * 14, 5, 27, 1});  // leave after some 1100 frames
  ASSERT_EQ(scenetest::RunScene(&Scene, o), 0);
  ASSERT_GE(watch.samples.size(), 1000u);
  for (const auto& [frame, page] : watch.effect) {
    const Sample& s = watch.samples[frame - 1];
    ASSERT_EQ(s.frame, frame);
    std::vector<uint8_t> want;
    ExpectedBoxes(frame - 1, s.drift_x, s.drift_y, s.box_size, want);
    int lit = 0, differ = 0;
    for (int i = 0; i < 64000; ++i) {
      lit += page[i] != 0;
      differ += page[i] != want[i];
    }
    EXPECT_EQ(differ, 0) << "frame " << frame;
    EXPECT_GT(lit, 40) << "frame " << frame;
    const int cx = 148 + s.drift_x, cy = 93 + s.drift_y;
    // Turn 45 degrees: one diagonal down to the right; 135: the other.
    for (int i = 0; i < 64000; ++i) {
      if (!page[i] || (frame != 46 && frame != 136)) continue;
      const int dx = i % 320 - cx, dy = i / 320 - cy;
      const int off = frame == 46 ? dx - dy : dx + dy;
      EXPECT_LE(std::abs(off), 2 * (s.box_size - 1) + 1) << "frame " << frame;
    }
  }
  // The drift moves the centre one pixel a frame on each axis.
  for (std::size_t i = 1; i < 100; ++i) {
    EXPECT_EQ(std::abs(watch.samples[i].drift_x - watch.samples[i - 1].drift_x), 1);
    EXPECT_EQ(std::abs(watch.samples[i].drift_y - watch.samples[i - 1].drift_y), 1);
  }
}

TEST(CurveScroller, DriftDirectionsAreNeverZeroAndTakeAllFourCombinations) {
  static std::set<std::pair<int, int>> seen;
  seen.clear();
  scenetest::RunScene([] {
    show::SoundOff = 1;
    assets::ScrollTextLength = 0;
    for (uint32_t seed = 0; seed < 64; ++seed) {
      show::RandSeed = seed * 2654435761u;
      scenes::BeginCurveScroller();
      seen.insert({scenes::DriftStepX, scenes::DriftStepY});
    }
  });
  EXPECT_EQ(seen, (std::set<std::pair<int, int>>{{-1, -1}, {-1, 1}, {1, -1}, {1, 1}}));
  // The scene re-seeds from the clock after drawing them.
  EXPECT_EQ(scenetest::Events("Seed").size(), 64u);
}

TEST(CurveScroller, PulseDrawsSizes2343210OnTheDosClocksBeat) {
  Reset();
  show::SoundOff = 1;
  vhost::Options o;
  Hook(o);
  o.keys.push_back({3000, 5, 27, 1});
  ASSERT_EQ(scenetest::RunScene(&Scene, o), 0);
  std::vector<std::size_t> starts;
  for (std::size_t i = 1; i < watch.samples.size(); ++i) {
    if (watch.samples[i].pulse_start != watch.samples[i - 1].pulse_start) starts.push_back(i);
  }
  ASSERT_GE(starts.size(), 8u);
  for (std::size_t n = 0; n + 1 < starts.size(); ++n) {
    const std::size_t a = starts[n], b = starts[n + 1];
    // 23 hundredths on a clock that moves in ticks of 5.49: five ticks, 19 or 20 frames.
    EXPECT_TRUE(b - a == 19 || b - a == 20) << b - a;
    EXPECT_GE(watch.samples[b].pulse_start - watch.samples[a].pulse_start, 23);
    std::vector<int> sizes;
    for (std::size_t i = a; i < b; ++i) sizes.push_back(watch.samples[i].box_size);
    std::vector<int> want{2, 3, 4, 3, 2, 1};
    want.resize(b - a, 1);
    EXPECT_EQ(sizes, want);
  }
  for (std::size_t i = 0; i < starts[0]; ++i) EXPECT_EQ(watch.samples[i].box_size, 1);
}

// Glyph j of the text enters at x 310 in frame 9j and moves one pixel left
// each frame, so after frame f it stands at 310 - (f - 9j).
TEST(CurveScroller, StripShiftsOnePixelAFrameAndTakesAGlyphEveryNinthFrame) {
  struct Case {
    std::string text;
    std::string shown;  // the characters fed, in order
  };
  const Case cases[] = {{"AB1", "AB1AB1"}, {"A", "AAAAAA"}, {"", ""}};
  for (const Case& c : cases) {
    Reset(c.text);
    show::SoundOff = 1;
    vhost::Options o;
    Hook(o);
    o.keys.push_back({800, 5, 27, 1});
    ASSERT_EQ(scenetest::RunScene(&Scene, o), 0);
    for (int f = 1; f <= 45; ++f) {
      const std::vector<uint8_t>& strip = watch.samples[f - 1].strip;
      std::map<int, int> lit;  // x -> glyph, rows 189 and 190
      for (int y = 188; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
          const uint8_t v = strip[(y - 188) * 320 + x];
          if (!v) continue;
          EXPECT_TRUE(y == 189 || y == 190) << "frame " << f << " y " << y;
          lit[x] = v;
        }
      }
      std::map<int, int> want;
      for (int j = 0; j * 9 <= f && j < static_cast<int>(c.shown.size()); ++j) {
        want[310 - (f - 9 * j)] = assets::GlyphIndex(static_cast<uint8_t>(c.shown[j]));
      }
      EXPECT_EQ(lit, want) << "text \"" << c.text << "\" frame " << f;
    }
  }
}

TEST(CurveScroller, VolumeAndPaletteRiseTogetherAndFallToSilenceAndBlack) {
  Reset();
  show::SoundOff = 0;
  vhost::Options o;
  Hook(o);
  o.keys.push_back({1500, 5, 27, 1});  // Esc in frame 106 or so
  ASSERT_EQ(scenetest::RunScene(&Scene, o), 0);
  show::SoundOff = 1;
  const std::vector<int> volumes = scenetest::IntArgs("PlaybackVolume");
  EXPECT_EQ(scenetest::IntArgs("StartSong"), std::vector<int>{2});
  EXPECT_TRUE(scenetest::Events("StopSong").empty());
  const std::size_t frames = watch.samples.size();
  ASSERT_EQ(volumes.size(), frames + 1);
  std::vector<int> want{0};
  std::size_t leave = 0;
  for (std::size_t f = 1; f < frames; ++f) {
    if (watch.samples[f].dac != watch.samples[f - 1].dac && f > 70 && leave == 0) leave = f;
  }
  ASSERT_GT(leave, 70u);
  for (std::size_t f = 0; f < leave; ++f) want.push_back(std::min<int>(3 * (static_cast<int>(f) + 1), 65));
  for (int v = 64; v >= 0; --v) want.push_back(v);
  EXPECT_EQ(volumes, want);
  EXPECT_EQ(frames, leave + 65);
  // The palette climbs one level a frame toward the target and falls one a frame.
  for (std::size_t f = 0; f < frames && f < 200; ++f) {
    const std::vector<uint8_t>& dac = watch.samples[f].dac;
    for (int i = 0; i < 768; ++i) {
      const int rise = std::min<int>(watch.target_before[i], static_cast<int>(f) + 1);
      const int want_level =
          f < leave
              ? rise
              : std::max(0, std::min<int>(watch.target_before[i], 64) - static_cast<int>(f - leave + 1));
      ASSERT_EQ(dac[i], want_level) << "frame " << f + 1 << " component " << i;
    }
  }
}

TEST(CurveScroller, EscInTheFirstFrameGivesFourFramesAndKeepsTheTarget) {
  Reset();
  show::SoundOff = 0;
  vhost::Options o;
  Hook(o);
  o.keys.push_back({0, 5, 27, 1});
  ASSERT_EQ(scenetest::RunScene(&Scene, o), 0);
  show::SoundOff = 1;
  EXPECT_EQ(watch.samples.size(), 4u);
  EXPECT_EQ(scenes::CurveFrame, 4);
  EXPECT_EQ(scenetest::IntArgs("PlaybackVolume"), (std::vector<int>{0, 3, 2, 1, 0}));
  EXPECT_EQ(std::vector<uint8_t>(screen::TargetPalette, screen::TargetPalette + 768), watch.target_before);
  for (uint8_t v : watch.samples.back().dac) ASSERT_EQ(v, 0);
}

TEST(CurveScroller, WithoutEscItShows10065FramesOneARefresh) {
  Reset();
  show::SoundOff = 1;
  vhost::Options o;
  Hook(o);
  ASSERT_EQ(scenetest::RunScene(&Scene, o), 0);
  EXPECT_EQ(watch.samples.size(), 10065u);
  EXPECT_EQ(scenes::CurveFrame, 10065);
  for (std::size_t i = 0; i < watch.samples.size(); ++i)
    ASSERT_EQ(watch.samples[i].frame, static_cast<int>(i + 1));
  // One frame a refresh: 10065 retraces at 70.086 Hz, about 2 min 23.6 s.
  EXPECT_NEAR(vhost::EndTime() / 1e9, 10065 / 70.0863, 0.03);
  int16_t min_x = 0, max_x = 0, min_y = 0, max_y = 0;
  for (const Sample& s : watch.samples) {
    min_x = std::min(min_x, s.drift_x);
    max_x = std::max(max_x, s.drift_x);
    min_y = std::min(min_y, s.drift_y);
    max_y = std::max(max_y, s.drift_y);
  }
  EXPECT_EQ(min_x, -131);
  EXPECT_EQ(max_x, 131);
  EXPECT_EQ(min_y, -71);
  EXPECT_EQ(max_y, 81);
  EXPECT_TRUE(scenetest::EventsOf({"StartSong", "PlaybackVolume"}).empty());
  // The phase wraps past 32767 as a 16-bit value and is never reset.
  EXPECT_EQ(scenes::CurvePhase, static_cast<int16_t>(-191 + 89 * 10065));
}

}  // namespace
