// dramor-terminal in a pane of a private tmux server, as a user at a
// terminal meets it: the picture as the recorder's frame in half blocks,
// Esc in every scene (a key with no release, as a plain terminal sends it),
// the other ways out, a hangup and a resize; and after each ending the
// terminal as it was (settings, main screen, cursor).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hosts/picture/half_blocks.h"
#include "pane_capture.h"
#include "run_program.h"
#include "show_output.h"
#include "tmux_pane.h"

namespace {

using terminal_testing::TmuxPane;
using namespace std::chrono_literals;

constexpr int kCols = 162, kRows = 52;
// Generous: a loaded two-core machine starts a program and a tmux server slowly.
constexpr double kReachSeconds = 60;

// `stty -a` without the size, which a resize changes.
std::string Settings(std::string stty) {
  for (const char* field : {"rows ", "columns "}) {
    const std::size_t at = stty.find(field);
    if (at != std::string::npos) stty.erase(at, stty.find(';', at) + 1 - at);
  }
  return stty;
}

class TerminalShow : public testing::Test {
 protected:
  void SetUp() override { folder_ = testing_support::MakeScratchDir("terminal"); }
  void TearDown() override {
    pane_.reset();
    if (!HasFailure()) std::filesystem::remove_all(folder_);
  }

  void Start(const std::vector<std::string>& env = {"COLORTERM=truecolor"}, int cols = kCols,
             int rows = kRows, const std::string& program = DRAMOR_TERMINAL_PROGRAM) {
    pane_ = std::make_unique<TmuxPane>(folder_, cols, rows, "env DRAMOR_TRACE=trace " + program + " nosound",
                                       env);
  }

  std::vector<std::string> Scenes() const {
    std::vector<std::string> scenes;
    for (const auto& e : testing_support::ReadTrace(folder_ + "/trace"))
      if (e.event == "Scene") scenes.push_back(e.args);
    return scenes;
  }
  bool WaitForScene(const std::string& scene, double seconds = kReachSeconds) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      const auto s = Scenes();
      if (!s.empty() && s.back() == scene) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  // The pane's picture once two captures a while apart agree.
  std::string SteadyCapture() const {
    std::string last = pane_->Capture();
    for (int i = 0; i < 50; ++i) {
      std::this_thread::sleep_for(150ms);
      std::string now = pane_->Capture();
      if (now == last) return now;
      last = now;
    }
    return last;
  }
  // The pane as a picture, test-scratch/terminal_pictures_SUITE_TEST/NAME.png:
  // the scene as the terminal shows it, for a look.
  void SavePicture(const std::string& name, const std::string& capture, int cols = kCols, int rows = kRows) {
    if (pictures_.empty()) pictures_ = testing_support::MakeScratchDir("terminal_pictures");
    EXPECT_TRUE(terminal_testing::WritePanePng(terminal_testing::DecodeCapture(capture, cols, rows),
                                               pictures_ + "/" + name + ".png"));
  }

  // The program ended with this status, and left the terminal as it found
  // it: its settings, and (unless it hung up, when nothing is written) the
  // main screen with the cursor shown.
  void ExpectTerminalGivenBack(int status, bool screen_back = true) const {
    EXPECT_EQ(pane_->WaitForEnd(kReachSeconds), status);
    EXPECT_EQ(Settings(pane_->SttyAfter()), Settings(pane_->SttyBefore()));
    if (screen_back) {
      EXPECT_EQ(pane_->Query("#{alternate_on} #{cursor_flag}"), "0 1") << "main screen, cursor shown";
    }
  }
  void ExpectLogo() const {
    const std::string text = pane_->Capture();
    EXPECT_NE(text.find("=dramor="), std::string::npos) << text;
    EXPECT_EQ(text.find("\x1b[38;2"), std::string::npos) << "colours left on";
  }

  std::string folder_, pictures_;
  std::unique_ptr<TmuxPane> pane_;
};

TEST_F(TerminalShow, EscInTheTitleEndsTheShow) {
  Start();
  ASSERT_TRUE(WaitForScene("TitleSequence"));
  // Its words faded in.
  std::this_thread::sleep_for(5s);
  SavePicture("title", pane_->Capture());
  pane_->SendKeys({"Escape"});
  ExpectTerminalGivenBack(0);
  EXPECT_EQ(Scenes(), (std::vector<std::string>{"TitleSequence", "ExitToText"}));
  ExpectLogo();
}

struct HandOver {
  const char* name;
  std::vector<std::string> env;
  bool says_no_display;
};

class HandOverTest : public TerminalShow, public testing::WithParamInterface<HandOver> {};

INSTANTIATE_TEST_SUITE_P(
    Dramor, HandOverTest,
    testing::Values(HandOver{"no_display",
                             {"COLORTERM=truecolor", "DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="},
                             true},
                    HandOver{"asked", {"COLORTERM=truecolor", "DISPLAY=:99", "DRAMOR_TERMINAL=1"}, false}),
    [](const testing::TestParamInfo<HandOver>& info) { return std::string(info.param.name); });

// dramor with no display (or asked) plays in the terminal: its picture,
// Esc, the logo, and the line that says why and how to get the window.
TEST_P(HandOverTest, DramorPlaysInTheTerminal) {
  Start(GetParam().env, kCols, kRows, DRAMOR_SDL_PROGRAM);
  ASSERT_TRUE(WaitForScene("TitleSequence"));
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(pane_->Query("#{alternate_on}"), "1") << "the picture on the terminal";
  pane_->SendKeys({"Escape"});
  ExpectTerminalGivenBack(0);
  ExpectLogo();
  const std::string text = pane_->Capture();
  EXPECT_EQ(text.find("no display") != std::string::npos, GetParam().says_no_display) << text;
  EXPECT_EQ(text.find("record the show instead"), std::string::npos) << text;
}

// Esc in the curve scroller ends that scene (the picture scene follows);
// the end scroller reads Esc on port 60h only while it is held, so a key
// without a release must stay down long enough there.
TEST_F(TerminalShow, EscInTheCurveScrollerAndInTheEndScroller) {
  Start();
  ASSERT_TRUE(WaitForScene("CurveScroller"));
  // The boxes wheeled in.
  std::this_thread::sleep_for(6s);
  SavePicture("curve_scroller", pane_->Capture());
  pane_->SendKeys({"Escape"});
  ASSERT_TRUE(WaitForScene("PictureScene", 10));
  ASSERT_TRUE(WaitForScene("EndScroller", kReachSeconds));
  std::this_thread::sleep_for(6s);
  SavePicture("end_scroller", pane_->Capture());
  pane_->SendKeys({"Escape"});
  ExpectTerminalGivenBack(0);
  EXPECT_EQ(Scenes(), (std::vector<std::string>{"TitleSequence", "CurveScroller", "PictureScene",
                                                "EndScroller", "ExitToText"}));
  ExpectLogo();
}

struct Colouring {
  const char* name;
  std::vector<std::string> env;
  bool direct;
};

class PictureTest : public TerminalShow, public testing::WithParamInterface<Colouring> {};

INSTANTIATE_TEST_SUITE_P(Colours, PictureTest,
                         testing::Values(Colouring{"direct", {"COLORTERM=truecolor"}, true},
                                         Colouring{"palette256", {"COLORTERM="}, false}),
                         [](const testing::TestParamInfo<Colouring>& info) {
                           return std::string(info.param.name);
                         });

// The picture scene's still picture, cell for cell as the recorder's frame
// put through the same mapping (area average to the cells, and in 256
// colours the palette's nearest); then Esc there ends the show.
TEST_P(PictureTest, ThePictureSceneIsTheRecordersFrameInHalfBlocks) {
  Start(GetParam().env);
  ASSERT_TRUE(WaitForScene("CurveScroller"));
  pane_->SendKeys({"Escape"});
  ASSERT_TRUE(WaitForScene("PictureScene", 10));
  // Into the picture's hold, after its fade in.
  std::this_thread::sleep_for(4s);
  const std::string capture = SteadyCapture();
  ASSERT_EQ(Scenes().back(), "PictureScene") << "still in the scene";
  pane_->SendKeys({"Escape"});
  const auto pane = terminal_testing::DecodeCapture(capture, kCols, kRows);
  SavePicture(std::string("picture_") + GetParam().name, capture);

  // The recorder's frames of the picture scene.
  const std::string record_dir = folder_ + "/record";
  const auto traced = testing_support::RunProgram(
      DRAMOR_BINARY_DIR "/dramor-record",
      {"--quiet", "--keys", "13000:esc", "--trace", record_dir + ".trace", "nosound"});
  ASSERT_EQ(traced.exit_code, 0) << traced.err;
  long long first = -1, last = -1;
  bool in_scene = false;
  for (const auto& e : testing_support::ReadTrace(record_dir + ".trace")) {
    if (e.event == "Scene") in_scene = e.args == "PictureScene";
    if (in_scene && e.event == "Frame") {
      if (first < 0) first = std::stoll(e.args);
      last = std::stoll(e.args);
    }
  }
  ASSERT_GT(last, first);
  const auto framed = testing_support::RunProgram(
      DRAMOR_BINARY_DIR "/dramor-record",
      {"--quiet", "--keys", "13000:esc", "--frames", std::to_string(first) + "-" + std::to_string(last),
       "--frames-dir", record_dir, "nosound"});
  ASSERT_EQ(framed.exit_code, 0) << framed.err;

  const picture::CellArea area = picture::CellAreaFor(kCols, kRows);
  picture::AreaSampler sampler(area.cols, 2 * area.rows);
  std::vector<picture::Cell> cells;
  auto shown = [&](uint32_t rgb) {
    return GetParam().direct ? rgb : picture::Xterm256Rgb(picture::NearestXterm256(rgb));
  };
  long long best_frame = -1, best_mismatches = -1;
  for (long long n = first; n <= last; ++n) {
    char file[32];
    std::snprintf(file, sizeof file, "/%06lld.raw", n);
    const std::string raw = testing_support::ReadFile(record_dir + file);
    if (raw.size() != pc::kScreenBytes + pc::kDacBytes) continue;
    pc::Picture p{};
    std::memcpy(p.pixels, raw.data(), pc::kScreenBytes);
    std::memcpy(p.dac, raw.data() + pc::kScreenBytes, pc::kDacBytes);
    sampler.Sample(p, cells);
    long long mismatches = 0;
    for (int r = 0; r < area.rows; ++r)
      for (int c = 0; c < area.cols; ++c) {
        const picture::Cell& want = cells[static_cast<std::size_t>(r) * area.cols + c];
        mismatches += pane.At(area.col + c, 2 * (area.row + r)) != shown(want.top);
        mismatches += pane.At(area.col + c, 2 * (area.row + r) + 1) != shown(want.bottom);
      }
    if (best_mismatches < 0 || mismatches < best_mismatches) {
      best_mismatches = mismatches;
      best_frame = n;
    }
    if (mismatches == 0) break;
  }
  EXPECT_EQ(best_mismatches, 0) << "nearest frame " << best_frame;
  // Around the picture: the terminal's own background.
  for (int y = 0; y < 2 * kRows; ++y)
    for (int x = 0; x < kCols; ++x) {
      if (x < area.col || x >= area.col + area.cols) {
        ASSERT_EQ(pane.At(x, y), terminal_testing::kDefaultColour);
      }
    }

  ExpectTerminalGivenBack(0);
  EXPECT_EQ(Scenes(),
            (std::vector<std::string>{"TitleSequence", "CurveScroller", "PictureScene", "ExitToText"}));
}

// The bounding box of the cells the program coloured.
picture::CellArea Coloured(const terminal_testing::PanePixels& pane) {
  int x0 = pane.cols, y0 = pane.rows, x1 = -1, y1 = -1;
  for (int y = 0; y < pane.rows; ++y)
    for (int x = 0; x < pane.cols; ++x)
      if (pane.At(x, 2 * y) != terminal_testing::kDefaultColour) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
  return x1 < 0 ? picture::CellArea{} : picture::CellArea{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

TEST_F(TerminalShow, AResizeDuringTheCurveScrollerMovesThePictureAtOnce) {
  Start();
  ASSERT_TRUE(WaitForScene("CurveScroller"));
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(Coloured(terminal_testing::DecodeCapture(pane_->Capture(), kCols, kRows)),
            picture::CellAreaFor(kCols, kRows));
  for (auto [cols, rows] : {std::pair{100, 40}, std::pair{120, 30}}) {
    pane_->Resize(cols, rows);
    std::this_thread::sleep_for(700ms);
    EXPECT_EQ(Coloured(terminal_testing::DecodeCapture(pane_->Capture(), cols, rows)),
              picture::CellAreaFor(cols, rows))
        << cols << "x" << rows;
  }
  pane_->SendKeys({"C-c"});
  ExpectTerminalGivenBack(0);
  EXPECT_EQ(Scenes().back(), "ExitToText");
}

struct Ending {
  const char* name;
  const char* key;  // sent, or
  int signal;       // sent to the program
  int status;       // as the shell sees it
  bool exit_screen;
};

class EndingTest : public TerminalShow, public testing::WithParamInterface<Ending> {};

INSTANTIATE_TEST_SUITE_P(Ways, EndingTest,
                         testing::Values(Ending{"ctrl_c", "C-c", 0, 0, true},
                                         Ending{"ctrl_backslash", "C-\\", 0, 0, true},
                                         Ending{"sigterm", nullptr, SIGTERM, 0, true},
                                         Ending{"sighup", nullptr, SIGHUP, 128 + SIGHUP, false},
                                         Ending{"crash", nullptr, SIGSEGV, 128 + SIGSEGV, false}),
                         [](const testing::TestParamInfo<Ending>& info) {
                           return std::string(info.param.name);
                         });

TEST_P(EndingTest, EndsWithTheTerminalGivenBack) {
  const Ending& e = GetParam();
  Start();
  ASSERT_TRUE(WaitForScene("CurveScroller"));
  std::this_thread::sleep_for(500ms);
  if (e.key != nullptr) {
    pane_->SendKeys({e.key});
  } else {
    ASSERT_GT(pane_->Pid(), 0);
    ::kill(pane_->Pid(), e.signal);
  }
  // After a hangup nothing is written: the screen stays as it was.
  ExpectTerminalGivenBack(e.status, e.signal != SIGHUP);
  if (e.exit_screen) {
    EXPECT_EQ(Scenes().back(), "ExitToText");
    ExpectLogo();
  } else {
    EXPECT_EQ(Scenes().back(), "CurveScroller");
  }
}

// The terminal goes away (an SSH connection lost): the program ends at
// once rather than playing on to nobody.
TEST_F(TerminalShow, AHangupEndsTheProgramAtOnce) {
  Start();
  ASSERT_TRUE(WaitForScene("CurveScroller"));
  const int pid = pane_->Pid();
  ASSERT_GT(pid, 0);
  pane_->KillServer();
  const auto until = std::chrono::steady_clock::now() + 5s;
  bool gone = false;
  while (!gone && std::chrono::steady_clock::now() < until) {
    const std::string stat = testing_support::ReadFile("/proc/" + std::to_string(pid) + "/stat");
    gone = stat.empty() || stat.find(") Z") != std::string::npos;
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(gone);
}

}  // namespace
