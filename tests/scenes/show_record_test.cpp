// The whole show through the recorder: every option word plays the four
// scenes to the exit screen, and --video encodes it as it ran.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.h"
#include "show_output.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RunProgram;

const std::string kBin = DRAMOR_BINARY_DIR;
const std::string kRecorder = kBin + "/dramor-record";

// Checks the four data files that every run needs, then the extra ones. It stops at the first
// absent file and puts its name in missing for the skip message; missing is left untouched when
// all are there.
bool HasShowFiles(const std::vector<std::string>& extra, std::string& missing) {
  std::vector<std::string> files{"fnt.dat", "i01.das", "g01.das", "pic.dat"};
  files.insert(files.end(), extra.begin(), extra.end());
  for (const std::string& f : files) {
    if (!fs::exists(kBin + "/" + f)) {
      missing = f;
      return false;
    }
  }
  return true;
}

using Line = testing_support::TraceEvent;
using testing_support::ReadTrace;

// The driver name serves both as a file name in the build folder and as the text sought in the
// DriverLoad lines. That search is case-sensitive, so the spelling matters, as in SB2x.MSE.
struct WordCase {
  const char* word;
  const char* driver;  // "" for no sound
};

class WholeShow : public ::testing::TestWithParam<WordCase> {};

// Records one run per option word and walks its trace once, collecting the scene names, the index
// of each Scene line, and the counts of driver loads and volume calls. The checks after the loop
// work on these.
TEST_P(WholeShow, PlaysTheFourScenesToTheExitScreen) {
  const WordCase& c = GetParam();
  std::vector<std::string> needs;
  // An empty driver name marks the silent case, which can run without the driver and song files.
  if (*c.driver) needs = {c.driver, "intro.GDM", "resten.GDM", "blaha.GDM"};
  std::string missing;
  if (!HasShowFiles(needs, missing)) GTEST_SKIP() << missing << " is not in the build folder yet";
  const std::string dir = testing_support::MakeScratchDir(std::string("whole_show_") + c.word);
  const std::string trace = dir + "/trace.txt";
  const auto r = RunProgram(kRecorder, {"--trace", trace, c.word});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<Line> lines = ReadTrace(trace);
  ASSERT_FALSE(lines.empty());
  // The trace must end with the exit line, with code 0 as its argument.
  EXPECT_EQ(lines.back().event + " " + lines.back().args, "Exit 0");
  std::vector<std::string> scenes;
  std::vector<std::size_t> at;
  int drivers = 0, volumes = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].event == "Scene") {
      scenes.push_back(lines[i].args);
      at.push_back(i);
    }
    if (lines[i].event == "DriverLoad") {
      ++drivers;
      // For nosound the empty name is found in any text, so this check can't fail there; the count
      // of 0 below is what catches an unwanted load.
      EXPECT_NE(lines[i].args.find(c.driver), std::string::npos) << lines[i].args;
    }
    volumes += lines[i].event == "PlaybackVolume";
  }
  // This has to be an ASSERT: the frame count below indexes at[1] and at[2], which exist only if
  // the scenes were recorded.
  ASSERT_EQ(scenes, (std::vector<std::string>{"TitleSequence", "CurveScroller", "PictureScene", "EndScroller",
                                              "ExitToText"}));
  // The curve scroller shows one frame a refresh: 10065 retraces between its
  // start and the picture scene's.
  int curve_frames = 0;
  for (std::size_t i = at[1]; i < at[2]; ++i) curve_frames += lines[i].event == "Frame";
  // At about 70.086 retraces a second, 10065 frames last 143.6 s, which matches the scene's run
  // from 12.0 to 155.6 s.
  EXPECT_EQ(curve_frames, 10065);
  if (*c.driver) {
    EXPECT_EQ(drivers, 3) << "one driver load per song";
    EXPECT_GT(volumes, 10000);
  } else {
    EXPECT_EQ(drivers, 0);
    EXPECT_EQ(volumes, 0);
  }
}

// The option word becomes the end of each test's name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Words, WholeShow,
                         ::testing::Values(WordCase{"nosound", ""}, WordCase{"sb1", "sb1x.mse"},
                                           WordCase{"sb2", "SB2x.MSE"}, WordCase{"sb16", "sb16.mse"},
                                           WordCase{"sbpro", "sbpro.mse"}, WordCase{"gus", "gus.mse"}),
                         [](const auto& info) { return std::string(info.param.word); });

struct EscCase {
  const char* name;
  // Key times are in milliseconds from the start of the show, so 5000 falls in the title's hold
  // between 4.6 and 5.6 s.
  const char* keys;
  std::vector<std::string> scenes;  // the scenes that start, then the exit screen
  bool curve_cut;                   // the curve scroller left before its 10065 frames
};

class WholeShowEsc : public ::testing::TestWithParam<EscCase> {};

// Without sound: the title holds screen 3 from 4.6 to 5.6 s, the curve
// scroller runs from 12.0 to 155.6 s, the picture holds from 156.5 to 166.5 s
// and the end scroller runs from 167.4 to 191.4 s.
TEST_P(WholeShowEsc, EscActsAsEachSceneSays) {
  // Each case replays the silent show with one scripted Esc and compares the list of scenes that
  // started. Silence keeps the case free of driver and song files.
  const EscCase& c = GetParam();
  std::string missing;
  if (!HasShowFiles({}, missing)) GTEST_SKIP() << missing << " is not in the build folder yet";
  const std::string dir = testing_support::MakeScratchDir(std::string("whole_show_esc_") + c.name);
  const std::string trace = dir + "/trace.txt";
  const auto r = RunProgram(kRecorder, {"--trace", trace, "--keys", c.keys, "nosound"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> scenes;
  int frames = 0;
  bool in_curve = false;
  for (const Line& l : ReadTrace(trace)) {
    if (l.event == "Scene") {
      scenes.push_back(l.args);
      // Every Scene line sets or clears the flag, so frames are counted from the curve scroller's
      // start up to the next scene.
      in_curve = l.args == "CurveScroller";
    }
    frames += in_curve && l.event == "Frame";
  }
  EXPECT_EQ(scenes, c.scenes);
  // The scene list looks the same whether or not the curve scroller was cut, as the picture
  // follows either way. Only the lower frame count shows that Esc took effect.
  if (c.curve_cut) {
    EXPECT_LT(frames, 10065);
  }
}

// Esc in the title or the picture leads straight to the exit screen, while in the curve scroller
// it only moves the show on to the picture. Each time must stay inside its scene's span: 160000 ms
// lies in the picture's hold from 156.5 to 166.5 s.
INSTANTIATE_TEST_SUITE_P(
    Keys, WholeShowEsc,
    ::testing::Values(EscCase{"title_hold", "5000:esc", {"TitleSequence", "ExitToText"}, false},
                      EscCase{"curve_scroller",
                              "60000:esc",
                              {"TitleSequence", "CurveScroller", "PictureScene", "EndScroller", "ExitToText"},
                              true},
                      EscCase{"picture_hold",
                              "160000:esc",
                              {"TitleSequence", "CurveScroller", "PictureScene", "ExitToText"},
                              false},
                      EscCase{"end_scroller_held",
                              "175000+500:esc",
                              {"TitleSequence", "CurveScroller", "PictureScene", "EndScroller", "ExitToText"},
                              false}),
    [](const auto& info) { return std::string(info.param.name); });

// The end scroller is followed by the exit screen with or without Esc, so its scene list can't
// prove a cut. This test records the show both ways and compares the times of the last trace
// lines.
TEST(WholeShowEsc, HeldEscCutsTheEndScrollerShort) {
  std::string missing;
  if (!HasShowFiles({}, missing)) GTEST_SKIP() << missing << " is not in the build folder yet";
  const std::string dir = testing_support::MakeScratchDir("whole_show_esc_end_time");
  const auto plain = RunProgram(kRecorder, {"--trace", dir + "/plain.txt", "nosound"});
  const auto cut =
      RunProgram(kRecorder, {"--trace", dir + "/cut.txt", "--keys", "175000+500:esc", "nosound"});
  ASSERT_EQ(plain.exit_code, 0);
  ASSERT_EQ(cut.exit_code, 0);
  const int64_t plain_end = ReadTrace(dir + "/plain.txt").back().us;
  const int64_t cut_end = ReadTrace(dir + "/cut.txt").back().us;
  EXPECT_LT(cut_end, plain_end);
  // The times are in microseconds, so the cut show must end between 174.9 and 175.1 s, right at
  // the key press and about 16 s before the scroller's usual end at 191.4 s.
  EXPECT_NEAR(cut_end / 1e6, 175.0, 0.1);
}

}  // namespace
