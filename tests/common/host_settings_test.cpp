// The window program's own settings and tools, without a window: the
// environment's settings, the scalings' layouts, the show's pausable clock,
// the screenshot's folder and name, and how the no-display hint names the
// recorder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "hosts/picture/layout.h"
#include "hosts/common/recorder_hint.h"
#include "hosts/common/screenshot.h"
#include "hosts/common/settings.h"
#include "hosts/common/show_clock.h"
#include "run_program.h"

namespace {

using picture::Scaling;

std::map<std::string, std::string> environment;
char* FakeGetenv(const char* name) {
  auto it = environment.find(name);
  return it == environment.end() ? nullptr : it->second.data();
}

struct SettingsCase {
  std::map<std::string, std::string> env;
  bool fullscreen;
  int width, height;
  Scaling scaling;
  std::size_t complaints;
};

TEST(Settings, ReadFromTheEnvironmentAndABadValueLeavesTheDefault) {
  const SettingsCase cases[] = {
      {{}, false, 0, 0, Scaling::kSharp, 0},
      {{{"DRAMOR_FULLSCREEN", "1"}}, true, 0, 0, Scaling::kSharp, 0},
      {{{"DRAMOR_FULLSCREEN", "0"}}, false, 0, 0, Scaling::kSharp, 0},
      {{{"DRAMOR_FULLSCREEN", "yes"}}, false, 0, 0, Scaling::kSharp, 1},
      {{{"DRAMOR_WINDOW", "1280x960"}}, false, 1280, 960, Scaling::kSharp, 0},
      {{{"DRAMOR_WINDOW", "1280"}}, false, 0, 0, Scaling::kSharp, 1},
      {{{"DRAMOR_WINDOW", "1280x"}}, false, 0, 0, Scaling::kSharp, 1},
      {{{"DRAMOR_WINDOW", "x960"}}, false, 0, 0, Scaling::kSharp, 1},
      {{{"DRAMOR_WINDOW", "12x9"}}, false, 0, 0, Scaling::kSharp, 1},
      {{{"DRAMOR_WINDOW", "99999x960"}}, false, 0, 0, Scaling::kSharp, 1},
      {{{"DRAMOR_WINDOW", "-640x480"}}, false, 0, 0, Scaling::kSharp, 1},
      {{{"DRAMOR_WINDOW", "640x480x2"}}, false, 0, 0, Scaling::kSharp, 1},
      {{{"DRAMOR_SCALE", "sharp"}}, false, 0, 0, Scaling::kSharp, 0},
      {{{"DRAMOR_SCALE", "smooth"}}, false, 0, 0, Scaling::kSmooth, 0},
      {{{"DRAMOR_SCALE", "integer"}}, false, 0, 0, Scaling::kInteger, 0},
      {{{"DRAMOR_SCALE", "Sharp"}}, false, 0, 0, Scaling::kSharp, 1},
      {{{"DRAMOR_FULLSCREEN", "1"}, {"DRAMOR_WINDOW", "800x600"}, {"DRAMOR_SCALE", "integer"}},
       true,
       800,
       600,
       Scaling::kInteger,
       0},
  };
  for (const SettingsCase& c : cases) {
    environment = c.env;
    std::vector<std::string> complaints;
    const hostcommon::Settings s = hostcommon::ReadSettings(&FakeGetenv, complaints);
    const std::string what = c.env.empty() ? "(none)" : c.env.begin()->first + "=" + c.env.begin()->second;
    EXPECT_EQ(s.fullscreen, c.fullscreen) << what;
    EXPECT_EQ(s.width, c.width) << what;
    EXPECT_EQ(s.height, c.height) << what;
    EXPECT_EQ(s.scaling, c.scaling) << what;
    ASSERT_EQ(complaints.size(), c.complaints) << what;
    // A complaint names the variable and the value it could not use.
    if (!complaints.empty()) {
      EXPECT_EQ(complaints[0].rfind(what.substr(0, what.find('=')) + "=\"", 0), 0u);
    }
  }
}

TEST(ScalingLayout, SmoothStretchesOnceAndIntegerKeepsWholePixels) {
  // Smooth: the sharp layout's 4:3 area, drawn from the 320 x 200 picture itself.
  for (auto [w, h] : {std::pair{960, 720}, {1000, 500}, {1920, 1080}}) {
    const picture::Layout sharp = picture::LayoutFor(w, h),
                          smooth = picture::LayoutFor(w, h, Scaling::kSmooth);
    EXPECT_EQ(smooth.picture, sharp.picture);
    EXPECT_EQ(smooth.scale_x, 1);
    EXPECT_EQ(smooth.scale_y, 1);
  }
  // Integer: exactly 320 sx by 200 sy, sy next to 1.2 sx, the largest that fits, centred.
  struct Case {
    int w, h, sx, sy;
  };
  for (const Case& c : {Case{960, 720, 3, 3}, Case{1600, 1200, 5, 6}, Case{1920, 1080, 4, 5},
                        Case{640, 480, 2, 2}, Case{320, 240, 1, 1}, Case{3840, 2160, 9, 10}}) {
    const picture::Layout l = picture::LayoutFor(c.w, c.h, Scaling::kInteger);
    EXPECT_EQ(l.scale_x, c.sx) << c.w << "x" << c.h;
    EXPECT_EQ(l.scale_y, c.sy) << c.w << "x" << c.h;
    EXPECT_EQ(l.picture,
              (picture::Rect{(c.w - 320 * c.sx) / 2, (c.h - 200 * c.sy) / 2, 320 * c.sx, 200 * c.sy}))
        << c.w << "x" << c.h;
  }
  // Too small for one whole pixel: as sharp.
  EXPECT_EQ(picture::LayoutFor(200, 150, Scaling::kInteger), picture::LayoutFor(200, 150));
}

TEST(ShowClock, StandsStillWhilePausedAndAWaitGoesOnByThePause) {
  hostcommon::ShowClock clock;
  std::vector<bool> told;
  clock.OnPause([&](bool paused) { told.push_back(paused); });
  clock.Start();
  clock.WaitUntil(20000000);
  EXPECT_GE(clock.Now(), 20000000);
  EXPECT_TRUE(clock.TogglePause());
  const int64_t frozen = clock.Now();
  // A wait begun during the pause cannot end before the pause does.
  const auto wall = std::chrono::steady_clock::now();
  std::thread resume([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(clock.Now(), frozen);
    clock.TogglePause();
  });
  clock.WaitUntil(frozen + 10000000);
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
  resume.join();
  EXPECT_GE(waited, 0.15 + 0.009);
  EXPECT_GE(clock.Now(), frozen + 10000000);
  EXPECT_LT(clock.Now(), frozen + 10000000 + 50000000) << "the pause is not on the show's clock";
  // A wait for a time already reached returns at once, yet holds for a pause
  // all the same (the show's wait at the retrace it has just passed).
  const auto at_once = std::chrono::steady_clock::now();
  clock.WaitUntil(clock.Now() - 1);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - at_once).count(), 0.005);
  EXPECT_TRUE(clock.TogglePause());
  const auto held = std::chrono::steady_clock::now();
  std::thread resume_again([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    clock.TogglePause();
  });
  clock.WaitUntil(clock.Now() - 1);
  resume_again.join();
  EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - held).count(), 0.1);
  EXPECT_EQ(told, (std::vector<bool>{true, false, true, false}));
}

TEST(ShowClock, ASignalsRequestEndsThePauseOfAWaitingShow) {
  hostcommon::ShowClock clock;
  bool resumed = false;
  clock.OnPause([&](bool paused) { resumed = !paused; });
  clock.Start();
  clock.TogglePause();
  std::thread signal([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    clock.ResumeFromSignal();
  });
  clock.WaitUntil(clock.Now() + 1000000);
  signal.join();
  EXPECT_FALSE(clock.Paused());
  EXPECT_TRUE(resumed) << "the music is told too";
}

TEST(Screenshot, GoesToThePicturesFolderOrTheCurrentOneUnderTheTime) {
  const std::string dir = testing_support::MakeScratchDir("screenshot_folder");
  setenv("XDG_PICTURES_DIR", dir.c_str(), 1);
  EXPECT_EQ(hostcommon::ScreenshotFolder(), dir);
  setenv("XDG_PICTURES_DIR", (dir + "/missing").c_str(), 1);
  EXPECT_EQ(hostcommon::ScreenshotFolder(), ".");
  unsetenv("XDG_PICTURES_DIR");
  EXPECT_EQ(hostcommon::ScreenshotFolder(), ".");
  std::tm t{};
  t.tm_year = 126, t.tm_mon = 11, t.tm_mday = 3, t.tm_hour = 4, t.tm_min = 5, t.tm_sec = 6;
  EXPECT_EQ(hostcommon::ScreenshotName(t, 1), "dramor-2026-12-03-040506.png");
  EXPECT_EQ(hostcommon::ScreenshotName(t, 2), "dramor-2026-12-03-040506-2.png");

  // Two in one second keep both; a folder it cannot write to is said.
  setenv("XDG_PICTURES_DIR", dir.c_str(), 1);
  pc::Picture picture{};
  std::string error;
  const std::string first = hostcommon::SaveScreenshot(picture, error),
                    second = hostcommon::SaveScreenshot(picture, error);
  EXPECT_NE(first, "") << error;
  EXPECT_NE(second, "") << error;
  EXPECT_NE(first, second);
  EXPECT_EQ(first.rfind(dir + "/dramor-", 0), 0u);
  setenv("XDG_PICTURES_DIR", "/proc", 1);
  EXPECT_EQ(hostcommon::SaveScreenshot(picture, error), "");
  EXPECT_EQ(error.rfind("cannot save a screenshot in /proc: ", 0), 0u) << error;
  unsetenv("XDG_PICTURES_DIR");
}

TEST(RecorderHint, NamesTheRecorderByAPathThatWorksFromTheCurrentFolder) {
  namespace fs = std::filesystem;
  const std::string dir = testing_support::MakeScratchDir("recorder_hint");
  const std::string bin = dir + "/top/build", other = dir + "/elsewhere", path_dir = dir + "/path";
  for (const std::string& d : {bin, other, path_dir}) fs::create_directories(d);
  auto make = [](const std::string& file) {
    std::ofstream(file) << "#!/bin/sh\n";
    ::chmod(file.c_str(), 0755);
  };
  make(bin + "/dramor-record");
  EXPECT_EQ(hostcommon::RecorderCommand(bin, bin, "/usr/bin"), "./dramor-record");
  EXPECT_EQ(hostcommon::RecorderCommand(bin, dir + "/top", "/usr/bin"), "build/dramor-record");
  EXPECT_EQ(hostcommon::RecorderCommand(bin, other, "/usr/bin"), bin + "/dramor-record");
  // The PATH finds the one beside the program: its name is enough.
  EXPECT_EQ(hostcommon::RecorderCommand(bin, other, "/usr/bin:" + bin), "dramor-record");
  // The PATH finds another one first: the one beside the program is named.
  make(path_dir + "/dramor-record");
  EXPECT_EQ(hostcommon::RecorderCommand(bin, other, path_dir + ":" + bin), bin + "/dramor-record");
  // None beside the program (an installed show without its recorder package).
  EXPECT_EQ(hostcommon::RecorderCommand(other, other, path_dir), "dramor-record");
}

// The hint names the video's encoder when the PATH has none: the recorder
// is built beside the show, ffmpeg is the user's to install.
TEST(RecorderHint, SaysTheVideoNeedsFfmpegWhenThePathHasNone) {
  namespace fs = std::filesystem;
  const std::string dir = testing_support::MakeScratchDir("recorder_hint_ffmpeg");
  const std::string bin = dir + "/build", tools = dir + "/tools";
  fs::create_directories(bin);
  fs::create_directories(tools);
  for (const std::string& file : {bin + "/dramor-record", tools + "/ffmpeg"}) {
    std::ofstream(file) << "#!/bin/sh\n";
    ::chmod(file.c_str(), 0755);
  }
  EXPECT_EQ(hostcommon::RecorderHint(bin, dir, "/nonexistent", "nosound"),
            "record the show instead: build/dramor-record --video FILE nosound (the video needs ffmpeg)");
  EXPECT_EQ(hostcommon::RecorderHint(bin, dir, "/nonexistent:" + tools, "sb16"),
            "record the show instead: build/dramor-record --video FILE sb16");
}

}  // namespace
