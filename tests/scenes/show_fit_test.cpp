// What a viewer sees and hears of the whole show, measured from one recording:
// the curve scroller's text scrolls past in full before its scene fades, and
// the music keeps its loudness through every scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "assets/glyph_table.h"
#include "run_program.h"
#include "show_output.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RunProgram;

const std::string kBin = DRAMOR_BINARY_DIR;
const std::string kRecorder = kBin + "/dramor-record";

using Event = testing_support::TraceEvent;
using testing_support::ReadTrace;

bool HaveShowFiles() {
  for (const char* f :
       {"fnt.dat", "i01.das", "g01.das", "pic.dat", "sb16.mse", "intro.GDM", "resten.GDM", "blaha.GDM"})
    if (!fs::exists(kBin + "/" + f)) return false;
  return true;
}

// One sb16 recording of the whole show, shared by the tests below.
class WholeShowAsSeen : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!HaveShowFiles()) return;
    dir_ = testing_support::MakeScratchDir("whole_show_as_seen");
    const auto r =
        RunProgram(kRecorder, {"--trace", dir_ + "/trace.txt", "--wav", dir_ + "/show.wav", "sb16"});
    if (r.exit_code != 0) return;
    trace_ = ReadTrace(dir_ + "/trace.txt");
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }
  void SetUp() override {
    if (!HaveShowFiles()) GTEST_SKIP() << "the show's files are not in the build folder yet";
    ASSERT_FALSE(trace_.empty()) << "the recorder did not record the show";
  }
  // The trace lines from the start of scene `name` to the start of the next.
  static std::pair<std::size_t, std::size_t> Scene(const std::string& name) {
    std::size_t begin = trace_.size(), end = trace_.size();
    for (std::size_t i = 0; i < trace_.size(); ++i) {
      if (trace_[i].event != "Scene") continue;
      if (begin == trace_.size() && trace_[i].args == name) {
        begin = i;
      } else if (begin != trace_.size()) {
        end = i;
        break;
      }
    }
    return {begin, end};
  }
  static std::string dir_;
  static std::vector<Event> trace_;
};
std::string WholeShowAsSeen::dir_;
std::vector<Event> WholeShowAsSeen::trace_;

// ---- The curve scroller's text ----------------------------------------------------

using GlyphMask = std::array<uint8_t, 64>;

// The glyphs of the font the show drew with, as lit (1) and unlit (0) pixels.
std::vector<GlyphMask> ReadFont(const std::string& path) {
  std::vector<GlyphMask> glyphs(assets::kGlyphCount + 1);
  int n = 0;
  for (char c : testing_support::ReadFile(path)) {
    if (c != '0' && c != '1') continue;
    if (n >= assets::kGlyphCount * 64) break;
    glyphs[1 + n / 64][n % 64] = c == '1';
    ++n;
  }
  return glyphs;
}

constexpr int kStripTop = 189, kStripRows = 9;

struct Strip {
  std::vector<uint8_t> lit;  // kStripRows x 320
  bool At(int x, int y) const { return lit[(y - kStripTop) * 320 + x] != 0; }
};

Strip ReadStrip(const std::string& raw) {
  const std::string bytes = testing_support::ReadFile(raw);
  Strip s;
  if (bytes.size() < 64000) return s;
  s.lit.assign(bytes.begin() + kStripTop * 320, bytes.begin() + (kStripTop + kStripRows) * 320);
  return s;
}

// The character whose glyph stands with its left column at x, its top row at
// 189 or 190 (the scroller's jitter): ' ' for an empty cell, 0 if none fits.
char CharacterAt(const Strip& strip, int x, const std::vector<GlyphMask>& font) {
  bool any = false;
  for (int y = kStripTop; y < kStripTop + kStripRows; ++y)
    for (int c = 0; c < 8; ++c) any = any || strip.At(x + c, y);
  if (!any) return ' ';
  for (int top : {kStripTop, kStripTop + 1}) {
    const int spare = top == kStripTop ? kStripTop + 8 : kStripTop;
    bool clear = true;
    for (int c = 0; c < 8; ++c) clear = clear && !strip.At(x + c, spare);
    if (!clear) continue;
    for (int ch = 33; ch < 256; ++ch) {
      const int16_t g = assets::GlyphForCharacter(static_cast<uint8_t>(ch));
      if (g == assets::kSpaceGlyph) continue;
      bool same = true;
      for (int p = 0; p < 64 && same; ++p) same = font[g][p] == strip.At(x + p % 8, top + p / 8);
      if (same) return static_cast<char>(ch);
    }
  }
  return 0;
}

// The text of the strip: the glyph cells stand nine pixels apart, so the grid
// is found from the first column whose cells all read as characters. Cells cut
// by the left edge (x 0 is cleared every frame) are left out.
struct StripText {
  std::string text;
  int first_x = -1;
};

StripText ReadStripText(const Strip& strip, const std::vector<GlyphMask>& font, int pitch) {
  for (int phase = 1; phase <= pitch; ++phase) {
    StripText out{"", phase};
    bool all = true;
    for (int x = phase; x + 8 <= 318 && all; x += pitch) {
      const char c = CharacterAt(strip, x, font);
      all = c != 0;
      out.text += c;
    }
    if (all && out.text.find_first_not_of(' ') != std::string::npos) return out;
  }
  return {};
}

// How far the strip moved between two frames: the shift that maps the earlier
// strip's lit pixels onto the later one's.
int StripShift(const Strip& before, const Strip& after) {
  for (int d = 0; d < 16; ++d) {
    bool same = true;
    for (int y = kStripTop; y < kStripTop + kStripRows && same; ++y)
      for (int x = 1; x + d < 300 && same; ++x) same = after.At(x, y) == before.At(x + d, y);
    if (same) return d;
  }
  return -1;
}

TEST_F(WholeShowAsSeen, CurveScrollersWholeTextScrollsPastBeforeItsSceneFades) {
  const auto [begin, end] = Scene("CurveScroller");
  ASSERT_LT(end, trace_.size());
  // The fall begins with the first volume below full; the retrace that frame
  // waits for shows the last frame of the hold.
  std::size_t fall = begin;
  while (fall < end && trace_[fall].args != "64") ++fall;
  while (fall < end && trace_[fall].event != "Frame") ++fall;
  ASSERT_LT(fall, end) << "no fall in the curve scroller";
  int hold_frames = -1;  // the scroller frames drawn before the fall's first
  for (std::size_t i = begin; i <= fall; ++i) hold_frames += trace_[i].event == "Frame";
  const int frame = std::stoi(trace_[fall].args);

  const std::string frames = dir_ + "/frames";
  const auto r = RunProgram(kRecorder, {"--frames", std::to_string(frame - 1) + "-" + std::to_string(frame),
                                        "--frames-dir", frames, "sb16"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  char name[32];
  std::snprintf(name, sizeof name, "/%06d.raw", frame - 1);
  const Strip before = ReadStrip(frames + name);
  std::snprintf(name, sizeof name, "/%06d.raw", frame);
  const Strip last = ReadStrip(frames + name);
  ASSERT_FALSE(before.lit.empty());
  ASSERT_FALSE(last.lit.empty());

  // The scroller's speed as a viewer sees it: pixels a frame, and the glyph
  // pitch from the strip's own grid.
  const int shift = StripShift(before, last);
  ASSERT_GT(shift, 0);
  const std::vector<GlyphMask> font = ReadFont(kBin + "/fnt.dat");
  int pitch = 0;
  for (int p = 8; p <= 12 && !pitch; ++p)
    if (ReadStripText(last, font, p).first_x > 0) pitch = p;
  ASSERT_GT(pitch, 0) << "the strip does not read as glyphs on a grid";
  // One glyph stands at the right end when the scene starts, one more enters
  // every pitch / shift frames.
  const int seen = 1 + hold_frames * shift / pitch;

  const std::string text = testing_support::ReadFile(kBin + "/i01.das");
  const std::size_t length = text.size();
  EXPECT_LE(length + 5, static_cast<std::size_t>(seen))
      << "a viewer sees " << seen << " glyphs before the fade; the text has " << length;

  // On the screen at that moment: the closing words, then the text's start
  // coming round again.
  const StripText shown = ReadStripText(last, font, pitch);
  ASSERT_FALSE(shown.text.empty());
  const std::string twice = text + text;
  const std::size_t at = twice.find(shown.text);
  ASSERT_NE(at, std::string::npos) << "the strip shows \"" << shown.text << "\"";
  EXPECT_LT(at + 10, length) << "the closing words are on screen";
  EXPECT_GT(at + shown.text.size(), length + 5) << "the start comes round again: \"" << shown.text << "\"";
}

// ---- Loudness ---------------------------------------------------------------------

// ffmpeg's momentary loudness (400 ms windows, every 100 ms), by tenth of a second.
std::map<int, double> MomentaryLoudness(const std::string& wav) {
  const auto run = RunProgram("/bin/sh", {"-c", "ffmpeg -hide_banner -nostats -v verbose -i '" + wav +
                                                    "' -af ebur128=framelog=verbose -f null - 2>&1"});
  std::map<int, double> m;
  const std::regex line(R"(t:\s*([0-9.]+)\s+TARGET:\S+\s+LUFS\s+M:\s*(-?[0-9.]+|-inf))");
  for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), line); it != std::sregex_iterator();
       ++it) {
    const std::string v = (*it)[2];
    m[static_cast<int>(std::lround(std::stod((*it)[1]) * 10))] = v == "-inf" ? -120 : std::stod(v);
  }
  return m;
}

// The loudness of second k: the energy mean of the momentary windows that lie within it.
double SecondLoudness(const std::map<int, double>& m, int k) {
  double energy = 0;
  int n = 0;
  for (int t = 10 * k + 4; t <= 10 * k + 10; ++t) {
    auto it = m.find(t);
    if (it == m.end()) continue;
    energy += std::pow(10, it->second / 10);
    ++n;
  }
  return n && energy > 0 ? 10 * std::log10(energy / n) : -120;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// No second of a scene, apart from its first and last two, falls more than
// 6 LU below the scene's median, and no scene's median lies more than 4 LU
// below the loudest scene's.
TEST_F(WholeShowAsSeen, MusicKeepsItsLoudnessThroughEveryScene) {
  if (std::system("ffmpeg -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
  const std::map<int, double> m = MomentaryLoudness(dir_ + "/show.wav");
  ASSERT_GT(m.size(), 1000u);
  std::map<std::string, double> medians;
  for (const char* scene : {"TitleSequence", "CurveScroller", "PictureScene", "EndScroller"}) {
    const auto [begin, end] = Scene(scene);
    ASSERT_LT(end, trace_.size()) << scene;
    const double from = trace_[begin].us / 1e6 + 2, to = trace_[end].us / 1e6 - 2;
    std::vector<double> seconds;
    std::vector<int> at;
    for (int k = static_cast<int>(std::ceil(from)); k + 1 <= to; ++k) {
      seconds.push_back(SecondLoudness(m, k));
      at.push_back(k);
    }
    ASSERT_GE(seconds.size(), 5u) << scene;
    const double median = Median(seconds);
    medians[scene] = median;
    for (std::size_t i = 0; i < seconds.size(); ++i)
      EXPECT_GE(seconds[i], median - 6) << scene << " at " << at[i] << " s (median " << median << " LUFS)";
  }
  double loudest = -120;
  for (const auto& [scene, median] : medians) loudest = std::max(loudest, median);
  for (const auto& [scene, median] : medians)
    EXPECT_GE(median, loudest - 4) << scene << " median " << median << " LUFS, loudest " << loudest;
}

}  // namespace
