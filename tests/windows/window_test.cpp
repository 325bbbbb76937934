// The Windows program (the cross build's dramor.exe) in a window under Wine,
// in a private X server: its F12 screenshot in the title's hold is the
// recorder's frame, it reaches the curve scroller, Esc ends the scroller,
// and the show ends through its exit screen. Skipped where Wine, Xvfb, xdotool or the Windows build is
// missing (the test windows.build makes the build).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "pc/host.h"
#include "run_program.h"
#include "show_frames.h"
#include "show_output.h"
#include "x_server.h"
#include "x_session.h"

namespace {

using testing_support::ReadFile;

const std::string kRecorder = std::string(DRAMOR_BINARY_DIR) + "/dramor-record";
constexpr int kShowTimeoutMs = 120000;

std::string WindowsBuild() {
  const char* named = std::getenv("DRAMOR_WIN_BUILD");
  return named != nullptr && *named != '\0' ? named : std::string(DRAMOR_SOURCE_DIR) + "/build-windows";
}

std::string StripCarriageReturns(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

int LastFrame(const std::string& trace) {
  int last = -1;
  for (const std::string& line : testing_support::ReadLines(trace)) {
    const std::size_t at = line.find(" Frame ");
    if (at != std::string::npos) last = std::stoi(line.substr(at + 7));
  }
  return last;
}

double SecondsOf(const std::string& trace, const std::string& event) {
  for (const std::string& line : testing_support::ReadLines(trace))
    if (line.find(" " + event) != std::string::npos) return std::stoll(line) / 1e6;
  return -1;
}

// Wine takes the focus from the X server's focus event: a key pressed in
// the same moment as the focus changes goes to no window.
void Focus(const std::string& display, const xtest::WindowInfo& window) {
  const std::string command =
      "DISPLAY=" + display + " xdotool windowfocus --sync " + std::to_string(window.id) + " && sleep 0.5";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Held a moment: Wine reads the keyboard's state as well as its events.
void Press(const std::string& display, const std::string& key) {
  const std::string xdotool = "DISPLAY=" + display + " xdotool ";
  const std::string command = xdotool + "keydown " + key + " && sleep 0.1 && " + xdotool + "keyup " + key;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(WindowsWindow, ShowsTheRecordersFrameAndEscEndsTheCurveScroller) {
  const std::string build = WindowsBuild();
  const std::string program = build + "/dist/dramor-" DRAMOR_VERSION "-win64/dramor.exe";
  if (!std::filesystem::exists(program)) GTEST_SKIP() << "no Windows build in " << build;
  if (std::system("command -v wine >/dev/null && command -v xdotool >/dev/null") != 0)
    GTEST_SKIP() << "no wine or xdotool";
  testing_support::XServer x;
  if (!x.Start(1024, 768)) GTEST_SKIP() << "no Xvfb";
  const std::string dir = testing_support::MakeScratchDir("windows-window");
  std::filesystem::create_directory(dir + "/pictures");
  const std::string trace = dir + "/trace.txt";
  // Wine gives the program the environment as it is: the trace and the
  // pictures folder are these files, found through Wine's drive of /. A Wine
  // folder of its own (made at the first run): the other tests' Wine, which
  // may still be running, has no display to open windows on.
  xtest::Child child;
  ASSERT_TRUE(
      child.Start("/usr/bin/wine", {program, "nosound"},
                  {"DISPLAY=" + x.Display(), "DRAMOR_TRACE=" + trace, "XDG_PICTURES_DIR=" + dir + "/pictures",
                   "WINEPREFIX=" + build + "/wine-window", "WINEDEBUG=-all",
                   "WINEDLLOVERRIDES=mscoree,mshtml=", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"},
                  dir + "/out.txt", dir + "/err.txt"));

  // The native recorder at the same time of day, for the title's one hold
  // of a second: the longest run of identical frames.
  const std::string seed_line = xtest::WaitForTrace(trace, "Seed ", kShowTimeoutMs);
  ASSERT_NE(seed_line, "") << ReadFile(dir + "/err.txt");
  const std::string start = testing_support::StartFromSeed(
      static_cast<uint32_t>(std::stoul(seed_line.substr(seed_line.rfind(' ') + 1))));
  ASSERT_NE(start, "") << seed_line;
  const std::string frames = dir + "/frames", recorded = dir + "/recorded.txt";
  const auto rec = testing_support::RunProgram(kRecorder, {"--start", start, "--trace", recorded, "--frames",
                                                           "0-800", "--frames-dir", frames, "nosound"});
  ASSERT_EQ(rec.exit_code, 0) << rec.err;
  const testing_support::Hold found = testing_support::LongestHold(frames, 800);
  const int hold = found.first, hold_length = found.length;
  ASSERT_GE(hold_length, 50) << "the title's hold of a second";
  const std::string want = testing_support::RawFrame(frames, hold);
  ASSERT_EQ(want.size(), pc::kScreenBytes + 768);

  ASSERT_NE(xtest::WaitForTrace(trace, "Scene TitleSequence", kShowTimeoutMs), "")
      << ReadFile(dir + "/err.txt");
  const xtest::WindowInfo window = xtest::FindWindow(x.Display(), "dramor", 10000);
  ASSERT_NE(window.id, 0u);
  EXPECT_EQ(window.width * 3, window.height * 4) << "4:3";
  Focus(x.Display(), window);
  // The window's show began its title later than the recorder's (opening
  // the window takes a while under Wine): its retrace n shows what the
  // recorder shows at n less that lag. F12 in the hold's second quarter.
  const double lag = (SecondsOf(trace, "Scene TitleSequence") - SecondsOf(recorded, "Scene TitleSequence")) *
                     25175000 / 359200;
  ASSERT_GE(lag, 0);
  const int at = hold + static_cast<int>(lag) + hold_length / 4;
  ASSERT_NE(xtest::WaitForTrace(trace, "Frame " + std::to_string(at), kShowTimeoutMs), "");
  ASSERT_EQ(xtest::WaitForTrace(trace, "Frame " + std::to_string(at + hold_length / 4), 0), "")
      << "too late for the hold";
  Press(x.Display(), "F12");
  const std::string said = "dramor: screenshot saved as ";
  // Wine says its own lines first when it makes its folder.
  std::string err;
  std::size_t said_at = std::string::npos;
  for (int i = 0; i < 500; ++i) {
    err = StripCarriageReturns(ReadFile(dir + "/err.txt"));
    said_at = err.find(said);
    if (said_at != std::string::npos && err.find('\n', said_at) != std::string::npos) break;
    ::usleep(20000);
  }
  ASSERT_NE(said_at, std::string::npos) << err;
  const std::size_t end = err.find('\n', said_at);
  const std::string file = err.substr(said_at + said.size(), end - said_at - said.size());
  testing_support::IndexedPng png;
  ASSERT_TRUE(testing_support::ReadIndexedPng(ReadFile(file), png)) << file;
  ASSERT_EQ(png.width, 320);
  ASSERT_EQ(png.height, 200);
  std::string palette;
  for (std::size_t i = 0; i < 768; ++i)
    palette += static_cast<char>(pc::DacTo8Bit(static_cast<uint8_t>(want[pc::kScreenBytes + i])));
  EXPECT_EQ(want.compare(0, pc::kScreenBytes, png.pixels), 0) << "the screenshot is not the recorder's hold";
  EXPECT_EQ(png.palette, palette);

  ASSERT_NE(xtest::WaitForTrace(trace, "Scene CurveScroller", kShowTimeoutMs), "")
      << ReadFile(dir + "/err.txt");
  const int scroller = LastFrame(trace);
  ASSERT_NE(xtest::WaitForTrace(trace, "Frame " + std::to_string(scroller + 70), kShowTimeoutMs), "");
  Focus(x.Display(), window);
  Press(x.Display(), "Escape");
  EXPECT_EQ(child.Wait(kShowTimeoutMs), 0) << ReadFile(dir + "/err.txt");
  EXPECT_EQ(StripCarriageReturns(ReadFile(dir + "/out.txt")), testing_support::LogoText());
  // Esc ends the curve scroller; the picture and the end scroller follow,
  // then the exit screen.
  EXPECT_LT(SecondsOf(trace, "Scene PictureScene") - SecondsOf(trace, "Scene CurveScroller"), 30)
      << "the curve scroller went on after Esc";
  EXPECT_NE(xtest::WaitForTrace(trace, "Scene ExitToText", 0), "");
}

}  // namespace
