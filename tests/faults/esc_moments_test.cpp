// Esc at 50 moments of the show, drawn from a fixed seed over its whole
// length. Every run ends with the exit logo and exit code 0; where the Esc is
// read decides how: read in a wait of the title sequence or the picture
// scene it ends the show at once, read by the curve scroller it ends that
// scene and the picture scene follows, seen by the end scroller it ends the
// scroll early.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "show_folder.h"

namespace {

using faults::ShowFolder;

constexpr int kMoments = 50;

struct Line {
  long long us;
  std::string event;
};

std::vector<Line> TraceOf(const ShowFolder& folder) {
  std::vector<Line> lines;
  for (const std::string& l : testing_support::ReadLines(folder.File("trace.txt"))) {
    const std::string e = faults::EventOf(l);
    if (e.rfind("Frame ", 0) != 0) lines.push_back({faults::TimeOf(l), e});
  }
  return lines;
}

long long SceneStart(const std::vector<Line>& trace, const std::string& scene) {
  for (const Line& l : trace)
    if (l.event == "Scene " + scene) return l.us;
  return -1;
}

class EscMoment : public testing::TestWithParam<int> {};

TEST_P(EscMoment, EndsWithTheLogoAsTheSceneRuleSays) {
  const ShowFolder folder("esc-" + std::to_string(GetParam()));
  // The show's length, from a run without keys.
  const auto plain = folder.Record({"sb16"});
  ASSERT_EQ(plain.exit_code, 0) << plain.err;
  const std::vector<Line> baseline = TraceOf(folder);
  const long long normal_end = SceneStart(baseline, "ExitToText");
  ASSERT_GT(normal_end, 0);

  std::mt19937 random(19990101);
  std::uniform_int_distribution<long long> moment_ms(0, normal_end / 1000);
  long long esc_ms = 0;
  for (int i = 0; i <= GetParam(); ++i) esc_ms = moment_ms(random);
  SCOPED_TRACE("Esc at " + std::to_string(esc_ms) + " ms");

  const auto r = folder.Record({"--keys", std::to_string(esc_ms) + ":esc", "sb16"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, faults::LogoText());
  const std::vector<Line> trace = TraceOf(folder);
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back().event, "Exit 0");

  std::vector<std::string> scenes;  // in order, with the reader of the Esc marked
  std::string scene_at_read, scene_after_read;
  for (const Line& l : trace) {
    if (l.event.rfind("Scene ", 0) == 0) {
      scenes.push_back(l.event.substr(6));
      if (!scene_at_read.empty() && scene_after_read.empty()) scene_after_read = scenes.back();
    }
    if (l.event == "KeyRead 27" && scene_at_read.empty()) scene_at_read = scenes.empty() ? "" : scenes.back();
  }
  ASSERT_FALSE(scenes.empty());
  EXPECT_EQ(scenes.back(), "ExitToText");
  EXPECT_EQ(std::count(scenes.begin(), scenes.end(), "ExitToText"), 1);

  if (scene_at_read == "TitleSequence" || scene_at_read == "PictureScene") {
    EXPECT_EQ(scene_after_read, "ExitToText") << "read in " << scene_at_read;
  } else if (scene_at_read == "CurveScroller") {
    EXPECT_EQ(scene_after_read, "PictureScene");
    EXPECT_LT(SceneStart(trace, "PictureScene"), SceneStart(baseline, "PictureScene"));
  } else {
    // Nobody read the key from the BIOS buffer: it fell in the end scroller
    // (which looks at the keyboard port) or where no one reads it. The show
    // is never longer than without the key.
    EXPECT_EQ(scene_at_read, "");
    EXPECT_LE(SceneStart(trace, "ExitToText"), normal_end);
    const long long end_scroller = SceneStart(baseline, "EndScroller");
    if (esc_ms * 1000 < end_scroller) {
      EXPECT_EQ(SceneStart(trace, "ExitToText"), normal_end) << "a key no one reads changes nothing";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, EscMoment, testing::Range(0, kMoments));

}  // namespace
