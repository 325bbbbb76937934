// The program in a window of a private X server: when the window opens, what
// it shows, and the three ways out (Esc, closing the window, Ctrl+C). Runs
// only the first seconds of the show, through its title sequence.
#include <gtest/gtest.h>
#include <signal.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "pc/host.h"
#include "hosts/picture/layout.h"
#include "hosts/picture/sharp_scaler.h"
#include "pc/pc.h"
#include "pc/timing.h"
#include "run_program.h"
#include "show_frames.h"
#include "show_output.h"
#include "x_server.h"
#include "x_session.h"

namespace {

using testing_support::IndexedPng;
using testing_support::LogoText;
using testing_support::ProgramResult;
using testing_support::ReadFile;
using testing_support::ReadIndexedPng;
using testing_support::StartFromSeed;

const std::string kProgram = DRAMOR_SDL_PROGRAM;
const std::string kRecorder = std::string(DRAMOR_BINARY_DIR) + "/dramor-record";
constexpr int kShowTimeoutMs = 60000;

// Every way to a display removed: the program must find none.
const std::vector<std::string> kNoDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};

// Through a child with a timeout: a program that waits for a display it
// will never get must fail the test, not hang it.
ProgramResult RunWithoutDisplay(const std::vector<std::string>& args, const std::string& dir,
                                const std::vector<std::string>& env = kNoDisplay) {
  xtest::Child child;
  ProgramResult run;
  if (!child.Start(kProgram, args, env, dir + "/out.txt", dir + "/err.txt")) return run;
  run.exit_code = child.Wait(kShowTimeoutMs);
  run.out = ReadFile(dir + "/out.txt");
  run.err = ReadFile(dir + "/err.txt");
  return run;
}

TEST(NoDisplay, HelpPrintsOnTheTerminal) {
  const std::string dir = testing_support::MakeScratchDir("sdl-help");
  const auto run = RunWithoutDisplay({"?"}, dir);
  const auto recorded = testing_support::RunProgram(kRecorder, {"?"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, recorded.out);
  EXPECT_NE(run.out.find("options:"), std::string::npos);
}

// A display number no server listens on.
std::string DeadDisplay() {
  for (int n = 4000;; ++n) {
    if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n))) return ":" + std::to_string(n);
  }
}

TEST(NoDisplay, SaysSoInOneLineAndNamesTheRecorder) {
  struct Case {
    std::vector<std::string> env;
    std::string reason;
  };
  const Case cases[] = {
      {kNoDisplay, "(DISPLAY is not set)"},
      {{"DISPLAY=" + DeadDisplay(), "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, "(cannot reach DISPLAY :"},
  };
  for (const Case& c : cases) {
    const std::string dir = testing_support::MakeScratchDir("sdl-nodisplay");
    const auto run = RunWithoutDisplay({"nosound"}, dir, c.env);
    EXPECT_EQ(run.exit_code, 1) << c.reason;
    EXPECT_EQ(run.out, "");
    ASSERT_FALSE(run.err.empty());
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.err.back(), '\n');
    EXPECT_EQ(run.err.rfind("dramor: no display to open a window on " + c.reason, 0), 0u) << run.err;
    // Started from its own folder, the recorder beside it is ./dramor-record.
    EXPECT_NE(run.err.find("; record the show instead: ./dramor-record --video FILE nosound"),
              std::string::npos)
        << run.err;
  }
  // Without ffmpeg the hint says that the video needs it.
  const std::string dir = testing_support::MakeScratchDir("sdl-nodisplay-noffmpeg");
  std::vector<std::string> env = kNoDisplay;
  env.push_back("PATH=/nonexistent");
  const auto run = RunWithoutDisplay({"nosound"}, dir, env);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find(
                "; record the show instead: ./dramor-record --video FILE nosound (the video needs ffmpeg)\n"),
            std::string::npos)
      << run.err;
}

// A trace file that cannot be kept is said in one line before anything
// else, and the show goes on without it: nothing is made or replaced, and a
// pipe that no program reads holds nothing up (the run still ends at the
// missing display).
TEST(NoDisplay, ATraceThatCannotBeKeptIsOneLine) {
  // The current folder, where the show looks for its files first.
  const testing_support::ScratchFolder scratch("sdl-trace-checks");
  const std::string& dir = scratch.path();
  std::filesystem::create_directory(dir + "/folder");
  const std::string font = ReadFile(DRAMOR_SOURCE_DIR "/data/fnt.dat");
  {
    std::ofstream out(dir + "/fnt.dat", std::ios::binary);
    out << font;
  }
  ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0600), 0);
  struct Case {
    std::string trace, line;
  };
  const Case cases[] = {
      {"folder", "DRAMOR_TRACE=\"folder\" cannot be written (Is a directory); no trace is kept"},
      {"none/trace",
       "DRAMOR_TRACE=\"none/trace\" cannot be written (No such file or directory); no trace is kept"},
      {"/dev/full",
       "DRAMOR_TRACE=\"/dev/full\" cannot be written (No space left on device); no trace is kept"},
      {"fnt.dat", "DRAMOR_TRACE=\"fnt.dat\" is ./fnt.dat, a file the show reads; no trace is kept"},
      {"pipe", "DRAMOR_TRACE=\"pipe\" is a pipe that no program reads; no trace is kept"},
      // The name's control bytes are written out.
      {"none\x1b[2J/trace",
       "DRAMOR_TRACE=\"none\\x1B[2J/trace\" cannot be written (No such file or directory); no trace is kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    std::vector<std::string> env = kNoDisplay;
    env.push_back("DRAMOR_TRACE=" + c.trace);
    const auto run = RunWithoutDisplay({"nosound"}, dir, env);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err.rfind("dramor: " + c.line + "\ndramor: no display to open a window on ", 0), 0u)
        << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
  }
  EXPECT_EQ(ReadFile(dir + "/fnt.dat"), font);
  EXPECT_FALSE(std::filesystem::exists(dir + "/none"));
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/folder"));
}

class WindowTest : public testing::Test {
 protected:
  void SetUp() override { Start("SDL_RENDER_DRIVER"); }

  // render_driver: "SDL_RENDER_DRIVER" alone lets the program choose;
  // x_options: Xvfb's own.
  void Start(const std::string& render_driver, const std::vector<std::string>& x_options = {}) {
    if (!x_.Start(1024, 768, x_options)) GTEST_SKIP() << "no Xvfb";
    std::string name = std::string("sdl-") + testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');
    dir_ = testing_support::MakeScratchDir(name);
    trace_ = dir_ + "/trace.txt";
    std::vector<std::string> changes = {"DISPLAY=" + x_.Display(), "DRAMOR_TRACE=" + trace_,
                                        "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", render_driver};
    const std::vector<std::string> more = MoreEnvironment();
    changes.insert(changes.end(), more.begin(), more.end());
    ASSERT_TRUE(
        child_.Start(kProgram, {word_}, changes, out_.empty() ? dir_ + "/out.txt" : out_, dir_ + "/err.txt"));
  }

  // Presses a key in the window, as the user would.
  void Press(const xtest::WindowInfo& window, const std::string& key) {
    const std::string command = "DISPLAY=" + x_.Display() + " xdotool windowfocus --sync " +
                                std::to_string(window.id) + " key " + key;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  // The number of the last retrace in the trace so far.
  int LastFrame() const {
    int last = -1;
    for (const std::string& line : testing_support::ReadLines(trace_)) {
      const std::size_t at = line.find(" Frame ");
      if (at != std::string::npos) last = std::stoi(line.substr(at + 7));
    }
    return last;
  }

  // The window is up once the title sequence has begun.
  xtest::WindowInfo WaitForWindow() {
    EXPECT_NE(xtest::WaitForTrace(trace_, "Scene TitleSequence", kShowTimeoutMs), "");
    return xtest::FindWindow(x_.Display(), "dramor", 10000);
  }

  void ExpectEndThroughTheExitScreen() {
    EXPECT_EQ(child_.Wait(kShowTimeoutMs), 0) << ReadFile(dir_ + "/err.txt");
    EXPECT_EQ(ReadFile(dir_ + "/out.txt"), LogoText());
    EXPECT_EQ(ReadFile(dir_ + "/err.txt"), "");
    EXPECT_NE(xtest::WaitForTrace(trace_, "Scene ExitToText", 0), "");
    EXPECT_EQ(xtest::WaitForTrace(trace_, "Scene CurveScroller", 0), "") << "ended within the title";
  }

  // More changes to the program's environment, once dir_ is made.
  virtual std::vector<std::string> MoreEnvironment() const { return {}; }

  testing_support::XServer x_;
  xtest::Child child_;
  std::string dir_, trace_;
  std::string out_;  // standard output, when not a file in dir_
  std::string word_ = "nosound";
};

// Each way of drawing: the program's own choice (here, without a GPU, its
// CPU scaler sent through X shared memory), the same on a server without
// shared memory (as a remote display is: the window's own surface), and
// SDL's OpenGL and software renderers named on purpose.
struct Drawing {
  std::string name;
  std::string render_driver;
  std::vector<std::string> x_options;
};

class FrameTest : public WindowTest, public testing::WithParamInterface<Drawing> {
 protected:
  void SetUp() override { Start(GetParam().render_driver, GetParam().x_options); }
};

INSTANTIATE_TEST_SUITE_P(
    Drawing, FrameTest,
    testing::Values(Drawing{"own_choice", "SDL_RENDER_DRIVER", {}},
                    Drawing{"no_shared_memory", "SDL_RENDER_DRIVER", {"-extension", "MIT-SHM"}},
                    Drawing{"opengl", "SDL_RENDER_DRIVER=opengl", {}},
                    Drawing{"software", "SDL_RENDER_DRIVER=software", {}}),
    [](const testing::TestParamInfo<Drawing>& info) { return info.param.name; });

TEST_P(FrameTest, OpensAtTheSwitchToGraphicsAndShowsTheSameFrameAsTheRecorder) {
  // No window before the show reaches mode 13h.
  ASSERT_NE(xtest::WaitForTrace(trace_, "Seed ", kShowTimeoutMs), "");
  const xtest::WindowInfo window = WaitForWindow();
  ASSERT_NE(window.id, 0u);
  EXPECT_EQ(window.width, 960);
  EXPECT_EQ(window.height, 720);
  EXPECT_EQ(window.width * 3, window.height * 4) << "4:3";

  // The recorder's frames for the same time of day, to find the title's one
  // hold of a second: the longest run of identical frames.
  const std::string seed_line = xtest::WaitForTrace(trace_, "Seed ", 0);
  const uint32_t seed = static_cast<uint32_t>(std::stoul(seed_line.substr(seed_line.rfind(' ') + 1)));
  const std::string start = StartFromSeed(seed);
  ASSERT_NE(start, "") << seed_line;
  const std::string frames = dir_ + "/frames";
  const auto rec = testing_support::RunProgram(
      kRecorder, {"--start", start, "--frames", "0-800", "--frames-dir", frames, "nosound"});
  ASSERT_EQ(rec.exit_code, 0) << rec.err;
  auto frame = [&](int n) { return testing_support::RawFrame(frames, n); };
  const testing_support::Hold hold = testing_support::LongestHold(frames, 800);
  const int best_first = hold.first, best_length = hold.length;
  ASSERT_GE(best_length, 50) << "the title's hold of a second";
  const int still = best_first + best_length / 2;
  const std::string want = frame(still);
  ASSERT_EQ(want.size(), pc::kScreenBytes + 768);

  ASSERT_NE(xtest::WaitForTrace(trace_, "Frame " + std::to_string(still), kShowTimeoutMs), "");
  const std::vector<uint32_t> shot = xtest::Capture(x_.Display(), window);
  ASSERT_EQ(shot.size(), 960u * 720u);
  ASSERT_NE(
      xtest::WaitForTrace(trace_, "Frame " + std::to_string(best_first + best_length - 1), kShowTimeoutMs),
      "");

  auto colour = [&](int x, int y, int c) {
    const uint8_t index = static_cast<uint8_t>(want[static_cast<std::size_t>(y) * 320 + x]);
    return int{pc::DacTo8Bit(static_cast<uint8_t>(want[pc::kScreenBytes + 3 * index + c]))};
  };
  // 960 x 720 shows the picture scaled 3 x 3 with nearest neighbour, then
  // stretched smoothly to 720 rows: each window pixel lies within the
  // colours of the source pixels that the smooth fit can reach from it
  // (half a scaled pixel, a sixth of a source pixel, either way), and nothing
  // else. A one-pixel shift of a glyph breaks that.
  auto reach = [](int window_pixel, double source_per_window) {
    const double at = (window_pixel + 0.5) * source_per_window;
    return std::pair<int, int>{static_cast<int>(at - 0.16), static_cast<int>(at + 0.16)};
  };
  int outside = 0, lit = 0;
  for (int y = 0; y < 720; ++y) {
    const auto [y0, y1] = reach(y, 200.0 / 720);
    for (int x = 0; x < 960; ++x) {
      const auto [x0, x1] = reach(x, 320.0 / 960);
      const uint32_t got = shot[static_cast<std::size_t>(y) * 960 + x];
      bool inside = true;
      for (int c = 0; c < 3; ++c) {
        int lo = 255, hi = 0;
        for (int sy = y0; sy <= std::min(y1, 199); ++sy) {
          for (int sx = x0; sx <= std::min(x1, 319); ++sx) {
            lo = std::min(lo, colour(sx, sy, c));
            hi = std::max(hi, colour(sx, sy, c));
          }
        }
        const int g = static_cast<int>(got >> (16 - 8 * c) & 0xFF);
        inside &= g >= lo - 6 && g <= hi + 6;
      }
      outside += !inside;
      lit += got != 0;
    }
  }
  EXPECT_GT(lit, 1000) << "the title's text is on screen";
  EXPECT_LT(outside, 50) << "pixels unlike the recorder's frame " << still;

  // Resized to 1000 x 500: the picture keeps 4:3 (667 x 500) in the middle,
  // with black bars left and right, and the text sits where the frame has it.
  xtest::WindowInfo wide = window;
  wide.width = 1000;
  wide.height = 500;
  ASSERT_TRUE(xtest::Resize(x_.Display(), wide, wide.width, wide.height));
  ASSERT_EQ(xtest::FindWindow(x_.Display(), "dramor", 10000).width, 1000);
  const int hold_end = best_first + best_length;
  ASSERT_NE(xtest::WaitForTrace(trace_, "Frame " + std::to_string(still + 15), kShowTimeoutMs), "");
  const std::vector<uint32_t> wide_shot = xtest::Capture(x_.Display(), wide);
  const bool in_hold = xtest::WaitForTrace(trace_, "Frame " + std::to_string(hold_end), 0).empty();
  ASSERT_EQ(wide_shot.size(), 1000u * 500u);
  int src_x0 = 320, src_x1 = -1, src_y0 = 200, src_y1 = -1;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (colour(x, y, 0) + colour(x, y, 1) + colour(x, y, 2) == 0) continue;
      src_x0 = std::min(src_x0, x), src_x1 = std::max(src_x1, x);
      src_y0 = std::min(src_y0, y), src_y1 = std::max(src_y1, y);
    }
  }
  int x0 = 1000, x1 = -1, y0 = 500, y1 = -1, in_bars = 0;
  for (int y = 0; y < 500; ++y) {
    for (int x = 0; x < 1000; ++x) {
      if (wide_shot[static_cast<std::size_t>(y) * 1000 + x] == 0) continue;
      in_bars += x < 166 || x >= 166 + 667;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  }
  EXPECT_EQ(in_bars, 0);
  if (in_hold) {
    // Each edge within a pixel or two of where 667 / 320 across and
    // 500 / 200 down put it (the smooth fit may light one more pixel).
    EXPECT_NEAR(x0, 166 + src_x0 * 667.0 / 320, 2.5);
    EXPECT_NEAR(x1 + 1, 166 + (src_x1 + 1) * 667.0 / 320, 2.5);
    EXPECT_NEAR(y0, src_y0 * 500.0 / 200, 2.5);
    EXPECT_NEAR(y1 + 1, (src_y1 + 1) * 500.0 / 200, 2.5);
  }

  ::kill(child_.Pid(), SIGINT);
  ExpectEndThroughTheExitScreen();
}

// The window sets its own icon: the small icon's drawing, 32 pixels in a
// few flat colours, not a shrunk picture. Before, it set none.
TEST_F(WindowTest, SetsItsOwnIcon) {
  const xtest::WindowInfo window = WaitForWindow();
  ASSERT_NE(window.id, 0u);
  int width = 0, height = 0;
  const std::vector<uint32_t> icon = xtest::WindowIcon(x_.Display(), window, width, height);
  EXPECT_EQ(width, 32);
  EXPECT_EQ(height, 32);
  std::set<uint32_t> colours(icon.begin(), icon.end());
  EXPECT_GE(colours.size(), 3u);
  EXPECT_LE(colours.size(), 8u);
  ::kill(child_.Pid(), SIGINT);
  ExpectEndThroughTheExitScreen();
}

TEST_F(WindowTest, EscEndsTheShowThroughTheExitScreen) {
  const xtest::WindowInfo window = WaitForWindow();
  ASSERT_NE(window.id, 0u);
  const std::string id = std::to_string(window.id);
  const std::string command = "DISPLAY=" + x_.Display() + " xdotool windowfocus --sync " + id + " key Escape";
  if (std::system(("command -v xdotool >/dev/null")) != 0) GTEST_SKIP() << "no xdotool";
  ASSERT_EQ(std::system(command.c_str()), 0);
  ExpectEndThroughTheExitScreen();
  EXPECT_NE(xtest::WaitForTrace(trace_, "KeyRead 27", 0), "");
}

// A held key repeats as on a PC. Esc held from the curve scroller on: the
// scroller reads its first press and leaves; the repeats go on filling the
// BIOS buffer through the picture's fade-in, so the picture's hold reads an
// Esc at once and ends the show there, instead of holding for ten seconds
// and going on to the end scroller.
TEST_F(WindowTest, AHeldEscRepeatsIntoThePicturesHoldAndEndsTheShow) {
  const xtest::WindowInfo window = WaitForWindow();
  ASSERT_NE(window.id, 0u);
  if (std::system(("command -v xdotool >/dev/null")) != 0) GTEST_SKIP() << "no xdotool";
  ASSERT_NE(xtest::WaitForTrace(trace_, "Scene CurveScroller", kShowTimeoutMs), "");
  const std::string xdotool = "DISPLAY=" + x_.Display() + " xdotool ";
  ASSERT_EQ(
      std::system((xdotool + "windowfocus --sync " + std::to_string(window.id) + " keydown Escape").c_str()),
      0);
  const std::string exit_screen = xtest::WaitForTrace(trace_, "Scene ExitToText", kShowTimeoutMs);
  EXPECT_EQ(std::system((xdotool + "keyup Escape").c_str()), 0);
  ASSERT_NE(exit_screen, "");
  const std::string picture = xtest::WaitForTrace(trace_, "Scene PictureScene", 0);
  ASSERT_NE(picture, "");
  EXPECT_EQ(xtest::WaitForTrace(trace_, "Scene EndScroller", 0), "") << "the picture's hold ended the show";
  // The fade-in takes 64 retraces (0.91 s); the hold would last 10 s.
  const long long picture_us = std::stoll(picture.substr(0, picture.find(' ')));
  const long long end_us = std::stoll(exit_screen.substr(0, exit_screen.find(' ')));
  EXPECT_LT(end_us - picture_us, 5000000);
  EXPECT_EQ(child_.Wait(kShowTimeoutMs), 0) << ReadFile(dir_ + "/err.txt");
  EXPECT_EQ(ReadFile(dir_ + "/out.txt"), LogoText());
}

TEST_F(WindowTest, ClosingTheWindowEndsTheShowThroughTheExitScreen) {
  const xtest::WindowInfo window = WaitForWindow();
  ASSERT_NE(window.id, 0u);
  ASSERT_TRUE(xtest::RequestClose(x_.Display(), window));
  ExpectEndThroughTheExitScreen();
}

TEST_F(WindowTest, CtrlCEndsTheShowThroughTheExitScreen) {
  ASSERT_NE(WaitForWindow().id, 0u);
  ::kill(child_.Pid(), SIGINT);
  ExpectEndThroughTheExitScreen();
}

TEST_F(WindowTest, SigtermEndsTheShowThroughTheExitScreen) {
  ASSERT_NE(WaitForWindow().id, 0u);
  ::kill(child_.Pid(), SIGTERM);
  ExpectEndThroughTheExitScreen();
}

// ---- The host's own keys ------------------------------------------------------------

bool HaveXdotool() { return std::system("command -v xdotool >/dev/null") == 0; }

// With a pictures folder of its own.
class ScreenshotWindowTest : public WindowTest {
 protected:
  std::vector<std::string> MoreEnvironment() const override {
    std::filesystem::create_directory(dir_ + "/pictures");
    return {"XDG_PICTURES_DIR=" + dir_ + "/pictures"};
  }
};

TEST_F(ScreenshotWindowTest, F12SavesTheRecordersFrameOfThatMomentAsAnIndexedPng) {
  if (!HaveXdotool()) GTEST_SKIP() << "no xdotool";
  const xtest::WindowInfo window = WaitForWindow();
  ASSERT_NE(window.id, 0u);
  // Within the title's first fades, where every retrace shows other colours.
  ASSERT_NE(xtest::WaitForTrace(trace_, "Frame 60", kShowTimeoutMs), "");
  const int before = LastFrame();
  Press(window, "F12");
  std::string err;
  for (int i = 0; i < 200 && err.find('\n') == std::string::npos; ++i) {
    err = ReadFile(dir_ + "/err.txt");
    if (err.find('\n') == std::string::npos) ::usleep(20000);
  }
  const int after = LastFrame();
  const std::string said = "dramor: screenshot saved as ";
  ASSERT_EQ(err.rfind(said + dir_ + "/pictures/dramor-", 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  const std::string file = err.substr(said.size(), err.find('\n') - said.size());
  EXPECT_EQ(file.substr(file.size() - 4), ".png");
  IndexedPng png;
  ASSERT_TRUE(ReadIndexedPng(ReadFile(file), png)) << file;
  EXPECT_EQ(png.width, 320);
  EXPECT_EQ(png.height, 200);
  ASSERT_EQ(png.palette.size(), 768u);

  // The recorder, for the same time of day, shows that picture at the
  // retrace of that moment, give or take one. The window's show started its
  // title a little later than the recorder's (opening the window takes a few
  // retraces), so its retrace n shows what the recorder shows at n less that lag.
  const std::string seed_line = xtest::WaitForTrace(trace_, "Seed ", 0);
  const std::string start =
      StartFromSeed(static_cast<uint32_t>(std::stoul(seed_line.substr(seed_line.rfind(' ') + 1))));
  ASSERT_NE(start, "") << seed_line;
  const std::string frames = dir_ + "/frames", recorded = dir_ + "/recorded.txt";
  const int first = std::max(0, before - 30);
  const auto rec =
      testing_support::RunProgram(kRecorder, {"--start", start, "--trace", recorded, "--frames",
                                              std::to_string(first) + "-" + std::to_string(after + 1),
                                              "--frames-dir", frames, "nosound"});
  ASSERT_EQ(rec.exit_code, 0) << rec.err;
  auto title_at = [](const std::string& trace) {
    for (const std::string& line : testing_support::ReadLines(trace))
      if (line.find(" Scene TitleSequence") != std::string::npos) return std::stoll(line) / 1e6;
    return -1.0;
  };
  const double lag = (title_at(trace_) - title_at(recorded)) * 25175000 / 359200;  // in retraces
  ASSERT_GE(lag, 0);
  int matched = -1;
  for (int n = after + 1; n >= first && matched < 0; --n) {
    char name[32];
    std::snprintf(name, sizeof name, "/%06d.raw", n);
    const std::string raw = ReadFile(frames + name);
    ASSERT_EQ(raw.size(), pc::kScreenBytes + 768);
    std::string palette;
    for (std::size_t i = 0; i < 768; ++i)
      palette += static_cast<char>(pc::DacTo8Bit(static_cast<uint8_t>(raw[pc::kScreenBytes + i])));
    if (raw.compare(0, pc::kScreenBytes, png.pixels) == 0 && palette == png.palette) matched = n;
  }
  ASSERT_GE(matched, 0) << "no recorder frame from " << first << " to " << after + 1 << " is the PNG";
  EXPECT_GE(matched, before - lag - 1)
      << "F12 between retraces " << before << " and " << after << ", lag " << lag;
  EXPECT_LE(matched, after - lag + 1)
      << "F12 between retraces " << before << " and " << after << ", lag " << lag;
  // Its pixels are the show's: the title's glyphs are on it.
  EXPECT_GT(std::count_if(png.pixels.begin(), png.pixels.end(), [](char c) { return c != 0; }), 100);

  ::kill(child_.Pid(), SIGINT);
  EXPECT_EQ(child_.Wait(kShowTimeoutMs), 0);
  // Said again after the exit logo, which the clear of the exit screen would have wiped.
  EXPECT_EQ(ReadFile(dir_ + "/err.txt"), err + err);
}

// Each retrace the window scales and sends only the spans that changed
// (the title's new lines, its fades of their colours); what it shows after
// many of them is exactly its picture scaled whole: no pixel of an older
// frame is left anywhere. Paused at two moments of the title, F12's picture
// of the shown snapshot beside the window's pixels; through X shared memory
// (two segments taking turns) and through SDL's window surface.
class SpansWindowTest : public ScreenshotWindowTest, public testing::WithParamInterface<Drawing> {
 protected:
  void SetUp() override { Start(GetParam().render_driver, GetParam().x_options); }
};

INSTANTIATE_TEST_SUITE_P(
    Drawing, SpansWindowTest,
    testing::Values(Drawing{"x_shared_memory", "SDL_RENDER_DRIVER", {}},
                    Drawing{"window_surface", "SDL_RENDER_DRIVER", {"-extension", "MIT-SHM"}}),
    [](const testing::TestParamInfo<Drawing>& info) { return info.param.name; });

TEST_P(SpansWindowTest, AfterTheChangedSpansTheWindowShowsThePictureScaledWhole) {
  if (!HaveXdotool()) GTEST_SKIP() << "no xdotool";
  const xtest::WindowInfo window = WaitForWindow();
  ASSERT_NE(window.id, 0u);
  ASSERT_EQ(window.width, 960);
  ASSERT_EQ(window.height, 720);
  std::size_t said = 0;
  // After the title's second line and its fade, and after its fourth.
  for (int moment : {200, 500}) {
    ASSERT_NE(xtest::WaitForTrace(trace_, "Frame " + std::to_string(moment), kShowTimeoutMs), "");
    Press(window, "Pause");
    ::usleep(300000);
    Press(window, "F12");
    std::string err;
    for (int i = 0; i < 200 && std::count(err.begin(), err.end(), '\n') <= static_cast<long>(said); ++i) {
      ::usleep(20000);
      err = ReadFile(dir_ + "/err.txt");
    }
    const std::size_t lines = static_cast<std::size_t>(std::count(err.begin(), err.end(), '\n'));
    ASSERT_EQ(lines, said + 1) << err;
    said = lines;
    const std::string last = err.substr(
        err.rfind('\n', err.size() - 2) == std::string::npos ? 0 : err.rfind('\n', err.size() - 2) + 1);
    const std::string prefix = "dramor: screenshot saved as ";
    ASSERT_EQ(last.rfind(prefix, 0), 0u) << last;
    IndexedPng png;
    ASSERT_TRUE(ReadIndexedPng(ReadFile(last.substr(prefix.size(), last.size() - prefix.size() - 1)), png));
    ASSERT_EQ(png.palette.size(), 768u);
    // The window has shown that snapshot since before F12; give the server
    // a moment for the last put.
    ::usleep(200000);
    const std::vector<uint32_t> shot = xtest::Capture(x_.Display(), window);
    ASSERT_EQ(shot.size(), 960u * 720u);

    std::vector<uint32_t> argb(pc::kScreenBytes);
    for (std::size_t i = 0; i < pc::kScreenBytes; ++i) {
      const std::size_t e = 3 * static_cast<uint8_t>(png.pixels[i]);
      argb[i] = 0xFF000000u | uint32_t{static_cast<uint8_t>(png.palette[e])} << 16 |
                uint32_t{static_cast<uint8_t>(png.palette[e + 1])} << 8 |
                static_cast<uint8_t>(png.palette[e + 2]);
    }
    const picture::Layout layout = picture::LayoutFor(960, 720);
    picture::SharpScaler scaler;
    scaler.Configure(layout.picture.w, layout.picture.h, layout.scale_x, layout.scale_y);
    std::vector<uint32_t> want(960u * 720u, 0xFF000000u);
    scaler.Draw(argb.data(), picture::RowSpans::Whole(),
                want.data() + layout.picture.y * 960 + layout.picture.x, 960);
    int differ = 0;
    for (std::size_t i = 0; i < want.size(); ++i) differ += (want[i] & 0xFFFFFF) != shot[i];
    EXPECT_EQ(differ, 0) << "pixels unlike the picture scaled whole, paused after retrace " << moment;
    EXPECT_GT(std::count_if(png.pixels.begin(), png.pixels.end(), [](char c) { return c != 0; }), 100)
        << "the title's text is on screen";
    Press(window, "Pause");
  }
  ::kill(child_.Pid(), SIGINT);
  EXPECT_EQ(child_.Wait(kShowTimeoutMs), 0);
}

// Pause stops the whole machine: no retrace reaches the window, the music
// device gets only silence, and the show's clock stands, so that the show
// goes on exactly where it was and plays as long as without the pause.
// With the music of the Sound Blaster 16, played into a file by SDL's disk
// audio driver, at the pace of a real device.
class PauseWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    word_ = "sb16";
    WindowTest::SetUp();
  }
  std::vector<std::string> MoreEnvironment() const override {
    return {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + dir_ + "/audio.raw"};
  }
};

TEST_F(PauseWindowTest, PauseStopsTheWholeMachineUntilPressedAgain) {
  if (!HaveXdotool()) GTEST_SKIP() << "no xdotool";
  const std::string audio = dir_ + "/audio.raw";
  const xtest::WindowInfo window = WaitForWindow();
  ASSERT_NE(window.id, 0u);
  ASSERT_NE(xtest::WaitForTrace(trace_, "Frame 200", kShowTimeoutMs), "");
  const auto wall_start = std::chrono::steady_clock::now();
  Press(window, "Pause");
  // What was on its way when the key came has arrived after a moment.
  ::usleep(400000);
  const int frame = LastFrame();
  const std::size_t heard = ReadFile(audio).size();
  ::usleep(1500000);
  EXPECT_EQ(LastFrame(), frame) << "no retrace while paused";
  const std::string during = ReadFile(audio).substr(heard);
  EXPECT_GT(during.size(), 48000u) << "the device goes on, with silence";
  EXPECT_EQ(during.find_first_not_of('\0'), std::string::npos) << "only silence while paused";
  const std::string music = ReadFile(audio).substr(0, heard);
  EXPECT_NE(music.find_first_not_of('\0'), std::string::npos) << "music before the pause";
  Press(window, "Pause");
  ASSERT_NE(xtest::WaitForTrace(trace_, "Scene CurveScroller", kShowTimeoutMs), "");
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  EXPECT_NE(ReadFile(audio).substr(heard + during.size()).find_first_not_of('\0'), std::string::npos)
      << "music again after it";

  // The show's clock: from retrace 200 to the curve scroller took as long as
  // in the recorder, pause or not, and every retrace from there came in turn,
  // none skipped after the pause.
  const auto rec = testing_support::RunProgram(kRecorder, {"--trace", dir_ + "/recorded.txt", "sb16"});
  ASSERT_EQ(rec.exit_code, 0) << rec.err;
  auto at = [](const std::string& trace, const std::string& event) {
    for (const std::string& line : testing_support::ReadLines(trace)) {
      const std::size_t space = line.find(' ');
      if (line.compare(space + 1, std::string::npos, event) == 0)
        return std::stoll(line.substr(0, space)) / 1e6;
    }
    return -1.0;
  };
  const std::string recorded = dir_ + "/recorded.txt";
  const double shown = at(trace_, "Scene CurveScroller") - at(trace_, "Frame 200");
  const double played = at(recorded, "Scene CurveScroller") - at(recorded, "Frame 200");
  // The window's show runs a few retraces late over the title's volume ramps
  // and song changes, pause or not (70 ms here); a pause that leaked into the
  // show's clock would add its 1.9 s.
  EXPECT_NEAR(shown, played, 0.25);
  EXPECT_GT(wall, played + 1.5) << "the pause took its time on the wall clock";
  int expected = 200;
  for (const std::string& line : testing_support::ReadLines(trace_)) {
    const std::size_t f = line.find(" Frame ");
    if (f == std::string::npos || std::stoi(line.substr(f + 7)) < 200) continue;
    EXPECT_EQ(std::stoi(line.substr(f + 7)), expected) << "retraces in turn";
    expected = std::stoi(line.substr(f + 7)) + 1;
  }
  ::kill(child_.Pid(), SIGINT);
  EXPECT_EQ(child_.Wait(kShowTimeoutMs), 0);
}

// Without an audio device the show says so once while it plays; the exit
// screen's clear wipes the terminal, so the line is said once more after the
// logo.
class NoAudioWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    word_ = "sb16";
    WindowTest::SetUp();
  }
  std::vector<std::string> MoreEnvironment() const override { return {"SDL_AUDIODRIVER=no-such-driver"}; }
};

TEST_F(NoAudioWindowTest, TheNoMusicLineIsSaidAgainAfterTheLogo) {
  ASSERT_NE(WaitForWindow().id, 0u);
  const std::string line = "dramor: no music: no audio device\n";
  for (int i = 0; i < 250 && ReadFile(dir_ + "/err.txt") != line; ++i) ::usleep(20000);
  EXPECT_EQ(ReadFile(dir_ + "/err.txt"), line) << "said once while the show runs";
  ::kill(child_.Pid(), SIGINT);
  EXPECT_EQ(child_.Wait(kShowTimeoutMs), 0);
  EXPECT_EQ(ReadFile(dir_ + "/out.txt"), LogoText());
  EXPECT_EQ(ReadFile(dir_ + "/err.txt"), line + line);
}

// DRAMOR_WINDOW sets the first size and DRAMOR_SCALE=integer draws whole
// pixels only: at 800 x 500 each pixel is 2 x 2, the picture 640 x 400 in
// the middle, black around it.
class SettingsWindowTest : public WindowTest {
 protected:
  std::vector<std::string> MoreEnvironment() const override {
    return {"DRAMOR_WINDOW=800x500", "DRAMOR_SCALE=integer"};
  }
};

TEST_F(SettingsWindowTest, OpensAtTheChosenSizeWithWholePixels) {
  const xtest::WindowInfo window = WaitForWindow();
  ASSERT_NE(window.id, 0u);
  EXPECT_EQ(window.width, 800);
  EXPECT_EQ(window.height, 500);
  // The title's hold of a second on screen 3, then its picture.
  ASSERT_NE(xtest::WaitForTrace(trace_, "Frame 330", kShowTimeoutMs), "");
  const std::vector<uint32_t> shot = xtest::Capture(x_.Display(), window);
  ASSERT_EQ(shot.size(), 800u * 500u);
  int lit = 0, outside = 0, unpaired = 0;
  for (int y = 0; y < 500; ++y) {
    for (int x = 0; x < 800; ++x) {
      const uint32_t p = shot[static_cast<std::size_t>(y) * 800 + x];
      const bool in = x >= 80 && x < 720 && y >= 50 && y < 450;
      if (p == 0) continue;
      ++lit;
      outside += !in;
      // Whole pixels: each 2 x 2 block of the picture is one colour.
      if (in) {
        const int bx = 80 + (x - 80) / 2 * 2, by = 50 + (y - 50) / 2 * 2;
        unpaired += p != shot[static_cast<std::size_t>(by) * 800 + bx];
      }
    }
  }
  EXPECT_GT(lit, 500) << "the title's text is on screen";
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(unpaired, 0) << "nothing blended";
  ::kill(child_.Pid(), SIGINT);
  ExpectEndThroughTheExitScreen();
}

// A size larger than the screen (1024 x 768 here) opens a window no larger
// than the screen.
class HugeWindowTest : public WindowTest {
 protected:
  std::vector<std::string> MoreEnvironment() const override { return {"DRAMOR_WINDOW=16384x16384"}; }
};

TEST_F(HugeWindowTest, IsCutToTheScreen) {
  const xtest::WindowInfo window = WaitForWindow();
  ASSERT_NE(window.id, 0u);
  EXPECT_LE(window.width, 1024);
  EXPECT_LE(window.height, 768);
  EXPECT_GT(window.width, 960) << "as large as the screen allows";
  ::kill(child_.Pid(), SIGINT);
  ExpectEndThroughTheExitScreen();
}

// A paused machine takes no keys: an Esc typed during the pause is not read
// by the title's next hold, which would end the show.
TEST_F(WindowTest, KeysTypedWhilePausedDoNotReachTheShow) {
  if (!HaveXdotool()) GTEST_SKIP() << "no xdotool";
  const xtest::WindowInfo window = WaitForWindow();
  ASSERT_NE(window.id, 0u);
  Press(window, "Pause");
  Press(window, "Escape");
  ::usleep(300000);
  Press(window, "Pause");
  // Past screen 3's hold of a second, where an Esc in the buffer is read.
  ASSERT_NE(xtest::WaitForTrace(trace_, "Frame 450", kShowTimeoutMs), "");
  EXPECT_EQ(xtest::WaitForTrace(trace_, "KeyRead", 0), "");
  EXPECT_EQ(xtest::WaitForTrace(trace_, "Scene ExitToText", 0), "") << "the show goes on";
  ::kill(child_.Pid(), SIGINT);
  ExpectEndThroughTheExitScreen();
}

// Ctrl+C while paused still ends the show through its exit screen.
TEST_F(WindowTest, CtrlCWhilePausedEndsTheShowThroughTheExitScreen) {
  if (!HaveXdotool()) GTEST_SKIP() << "no xdotool";
  const xtest::WindowInfo window = WaitForWindow();
  ASSERT_NE(window.id, 0u);
  Press(window, "Pause");
  ::usleep(200000);
  ::kill(child_.Pid(), SIGINT);
  ExpectEndThroughTheExitScreen();
}

// The exit logo written by the exit screen onto a full disk: the run-time
// error report of a write fault and its exit code, once the window is gone.
class FullDiskWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    out_ = "/dev/full";
    WindowTest::SetUp();
  }
};

TEST_F(FullDiskWindowTest, TheExitLogosFailedWriteIsARunTimeError) {
  ASSERT_NE(WaitForWindow().id, 0u);
  ::kill(child_.Pid(), SIGTERM);
  EXPECT_EQ(child_.Wait(kShowTimeoutMs), 29);
  EXPECT_EQ(ReadFile(dir_ + "/err.txt"), "Runtime error 29 at WriteLine (standard output)\n");
  EXPECT_NE(xtest::WaitForTrace(trace_, "Scene ExitToText", 0), "");
  EXPECT_NE(xtest::WaitForTrace(trace_, "Exit 29", 0), "");
}

}  // namespace
