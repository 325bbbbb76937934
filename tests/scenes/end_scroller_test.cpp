// The end scroller: a line every tenth frame, one row of scroll a frame at two
// retraces a frame, the end in the frame of the last line, the song's fall.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "assets/font.h"
#include "pc/host.h"
#include "scene_harness.h"
#include "scratch_folder.h"
#include "scenes/scenes.h"
#include "program/options.h"

namespace {

// The display after each frame: the second retrace of every frame shows it.
struct Watch {
  int retraces = 0;
  std::vector<std::vector<uint8_t>> frames;
  std::vector<uint8_t> last_dac;
  std::vector<int64_t> frame_us;  // virtual time of each frame's display
} watch;

// Frames of the scroll loop: those shown before the volume's fall begins.
std::size_t LoopFrames() {
  const auto volumes = scenetest::Events("PlaybackVolume");
  if (volumes.empty()) return watch.frames.size();
  std::size_t n = 0;
  for (int64_t us : watch.frame_us) n += us <= volumes.front().us;
  return n;
}

void Hook(vhost::Options& o) {
  watch = Watch{};
  o.frames_all = true;
  // Retrace 0 comes at the start, before the scene; frame f waits for
  // retraces 2f - 1 and 2f and is on the display at the second.
  o.on_frame = [](uint64_t n, const pc::Picture& p) {
    if (n == 0) return;
    ++watch.retraces;
    if (n % 2 == 0) {
      watch.frames.emplace_back(p.pixels, p.pixels + 64000);
      watch.frame_us.push_back(host::Now() / 1000);
    }
    watch.last_dac.assign(p.dac, p.dac + 768);
  };
}

// Lit pixels of one row of a display, as (x, glyph) pairs: the test font's
// glyph g is one pixel of colour g at its corner.
std::vector<std::pair<int, int>> Row(const std::vector<uint8_t>& px, int y) {
  std::vector<std::pair<int, int>> out;
  for (int x = 0; x < 320; ++x) {
    if (px[y * 320 + x]) out.emplace_back(x, px[y * 320 + x]);
  }
  return out;
}

std::vector<std::pair<int, int>> LineGlyphs(const std::string& line) {
  std::vector<std::pair<int, int>> out;
  for (std::size_t c = 0; c < line.size() && c < 32; ++c) {
    out.emplace_back(static_cast<int>(c) * 10, assets::GlyphIndex(static_cast<uint8_t>(line[c])));
  }
  return out;
}

struct TextCase {
  const char* name;
  std::string text;
  std::vector<std::string> lines;  // as drawn, line ends included
};

class EndScrollerText : public ::testing::TestWithParam<TextCase> {};

TEST_P(EndScrollerText, EndsInTheFrameOfTheLastLineWithEveryLineInPlace) {
  const TextCase& c = GetParam();
  testing_support::ScratchFolder dir(std::string("end_scroller_") + c.name);
  dir.Write("g01.das", c.text);
  show::SoundOff = 1;
  vhost::Options o;
  Hook(o);
  ASSERT_EQ(scenetest::RunScene(&scenes::EndScroller, o), 0);
  const std::size_t n = c.lines.size();
  ASSERT_EQ(watch.frames.size(), 1 + 10 * n);
  EXPECT_EQ(watch.retraces % 2, 0) << "two retraces a frame";
  const std::vector<uint8_t>& last = watch.frames.back();
  int lit = 0;
  for (uint8_t v : last) lit += v != 0;
  std::size_t want_lit = 0;
  for (std::size_t j = 0; j < n; ++j) {
    // Line j was drawn at row 180 in frame 11 + 10 j and has moved up since.
    const int y = 179 - 10 * static_cast<int>(n - 1 - j);
    EXPECT_EQ(Row(last, y), LineGlyphs(c.lines[j])) << c.name << " line " << j;
    want_lit += LineGlyphs(c.lines[j]).size();
  }
  EXPECT_EQ(static_cast<std::size_t>(lit), want_lit) << c.name;
  // One row a frame: each frame is the last one moved up by a row, plus the
  // line drawn at row 179 in every tenth frame.
  for (std::size_t f = 1; f < watch.frames.size(); ++f) {
    const auto& a = watch.frames[f - 1];
    const auto& b = watch.frames[f];
    for (int y = 0; y < 178; ++y) {
      ASSERT_EQ(std::memcmp(&b[y * 320], &a[(y + 1) * 320], 320), 0)
          << c.name << " frame " << f + 1 << " row " << y;
    }
  }
  // The scene keeps its own palette: only the fixed entries are lit.
  EXPECT_EQ(watch.last_dac[254 * 3 + 2], 63);
  EXPECT_EQ(watch.last_dac[201 * 3 + 1], 13);
  EXPECT_EQ(watch.last_dac[100 * 3], 0);
}

INSTANTIATE_TEST_SUITE_P(Texts, EndScrollerText,
                         ::testing::Values(TextCase{"empty", "", {}},
                                           TextCase{
                                               "three_lines", "AB\nCD\nE F\n", {"AB\n", "CD\n", "E F\n"}},
                                           TextCase{"crlf_and_unended_last_line", "AB\r\nC", {"AB\r\n", "C"}},
                                           TextCase{"line_over_32_glyphs",
                                                    std::string(40, 'K') + "\nX\n",
                                                    {std::string(40, 'K') + "\n", "X\n"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EndScroller, WithMusicTheSongFallsIn10msStepsAndStops) {
  testing_support::ScratchFolder dir("end_scroller_music");
  dir.Write("g01.das", "AB\n");
  show::SoundOff = 0;
  vhost::Options o;
  Hook(o);
  ASSERT_EQ(scenetest::RunScene(&scenes::EndScroller, o), 0);
  show::SoundOff = 1;
  const auto music = scenetest::EventsOf({"StartSong", "StopSong", "PlaybackVolume"});
  ASSERT_EQ(music.size(), 67u);
  for (int i = 0; i <= 65; ++i) {
    EXPECT_EQ(music[i].name, "PlaybackVolume");
    EXPECT_EQ(std::stoi(music[i].args), 65 - i);
    if (i > 0) {
      EXPECT_NEAR(music[i].us - music[i - 1].us, 10000, 1);
    }
  }
  EXPECT_EQ(music.back().name, "StopSong");
  EXPECT_NEAR(music.back().us - music[65].us, 10000, 1);
  // The screen keeps the last frame, the one with the line, through the fall.
  ASSERT_GT(watch.frames.size(), 11u);
  EXPECT_EQ(Row(watch.frames[10], 179), LineGlyphs("AB\n"));
  for (std::size_t f = 11; f < watch.frames.size(); ++f) EXPECT_EQ(watch.frames[f], watch.frames[10]) << f;
}

struct EscCase {
  const char* when;
  int64_t down_ms, hold_ms;
  bool seen;
};

class EndScrollerEsc : public ::testing::TestWithParam<EscCase> {};

TEST_P(EndScrollerEsc, EscIsSeenAtThePortOnlyWhileHeldAndEndsTheScroll) {
  const EscCase& c = GetParam();
  testing_support::ScratchFolder dir("end_scroller_esc");
  std::string text;
  for (int i = 0; i < 20; ++i) text += "LINE\n";
  dir.Write("g01.das", text);
  show::SoundOff = 0;
  vhost::Options o;
  Hook(o);
  o.keys.push_back({c.down_ms, c.hold_ms, 27, 1});
  ASSERT_EQ(scenetest::RunScene(&scenes::EndScroller, o), 0);
  show::SoundOff = 1;
  // Two retraces of 14.27 ms a frame: a frame's test comes every 28.5 ms.
  if (c.seen) {
    EXPECT_NEAR(LoopFrames() * 2 * 14.268, c.down_ms, 30) << c.when;
  } else {
    EXPECT_EQ(LoopFrames(), 201u) << c.when;
  }
  // The fall and the stop follow the scroll either way; the key buffer is not read.
  EXPECT_EQ(scenetest::IntArgs("PlaybackVolume").size(), 66u);
  EXPECT_EQ(scenetest::Events("StopSong").size(), 1u);
  EXPECT_TRUE(scenetest::Events("KeyRead").empty());
}

INSTANTIATE_TEST_SUITE_P(Keys, EndScrollerEsc,
                         // Retraces fall at 299.6 and 313.9 ms, so a press from 300 to 305 ms lies
                         // between two tests.
                         ::testing::Values(EscCase{"held", 1000, 200, true},
                                           EscCase{"short press between tests", 300, 5, false}),
                         [](const auto& info) { return std::to_string(info.index); });

}  // namespace
