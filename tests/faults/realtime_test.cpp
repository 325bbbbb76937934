// The window program under Xvfb, against the wall clock: SIGTERM and the
// window's close button in each scene end the show as Esc in a wait does
// (the exit logo, exit code 0), and a missing audio device leaves the show
// without music after one line. (A missing display: tests/sdl/.) Each case
// lasts as long as the show takes to reach its moment, so the moments are
// few and early in their scenes. They are taken from the program's trace,
// not from its start, so that on a loaded machine, where the show's frames
// can come late, each still falls in its scene.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "run_program.h"
#include "show_folder.h"
#include "x_server.h"
#include "x_session.h"

namespace {

const std::string kProgram = std::string(DRAMOR_BINARY_DIR) + "/dramor";

// A virtual X server of our own for the whole test program.
class Xvfb : public testing::Environment {
 public:
  void SetUp() override {
    if (server_.Start(800, 600)) display_ = server_.Display();
  }
  static const std::string& Display() { return display_; }

 private:
  testing_support::XServer server_;
  static inline std::string display_;
};

// Early in each scene. The curve scroller lasts 10000 frames, 144 s of the
// wall clock; a viewer's Esc ends it through its closing fade and the show
// goes on with the picture scene, so the later scenes are reached that way,
// and once more without it, after the whole curve scroller and picture scene.
struct Moment {
  const char* name;
  const char* scene;
  int ms_into_scene;           // after the scene's own trace line
  bool esc_in_curve_scroller;  // 2 s into it, as a viewer skips it
};

const Moment kMoments[] = {
    {"TitleSequence", "TitleSequence", 2000, false},
    {"CurveScroller", "CurveScroller", 7000, false},
    {"PictureScene", "PictureScene", 3500, true},
    {"EndScroller", "EndScroller", 6000, true},
    {"EndScrollerReachedWithoutEsc", "EndScroller", 6000, false},
};

void PrintTo(const Moment& m, std::ostream* os) {
  *os << m.scene << " at " << m.ms_into_scene << " ms"
      << (m.esc_in_curve_scroller ? ", the curve scroller cut short by Esc" : "");
}

std::vector<std::string> Environment(const char* audio) {
  return {"DISPLAY=" + Xvfb::Display(), std::string("SDL_AUDIODRIVER=") + audio};
}

void SkipWithoutWindow() {
  if (!std::filesystem::exists(kProgram)) GTEST_SKIP() << "no window program built";
  if (Xvfb::Display().empty()) GTEST_SKIP() << "Xvfb did not start";
}

// The trace a running program writes, read as it grows: only what came since
// the last look is read, since a trace gains a line at every retrace.
class TraceFollower {
 public:
  explicit TraceFollower(std::string path) : path_(std::move(path)) {}

  // Waits up to timeout_ms for the line of `event` (the part after the time
  // stamp); false when it did not come.
  bool WaitFor(const std::string& event, int timeout_ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      ReadMore();
      for (; seen_ < lines_.size(); ++seen_) {
        if (faults::EventOf(lines_[seen_]) == event) {
          ++seen_;
          return true;
        }
      }
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  // The NAMEs of the "Scene NAME" lines so far, in order.
  std::vector<std::string> Scenes() {
    ReadMore();
    std::vector<std::string> scenes;
    for (const std::string& line : lines_) {
      const std::string event = faults::EventOf(line);
      if (event.rfind("Scene ", 0) == 0) scenes.push_back(event.substr(6));
    }
    return scenes;
  }

 private:
  void ReadMore() {
    std::ifstream in(path_);
    in.seekg(read_);
    for (std::string line; std::getline(in, line);) {
      if (in.eof()) break;  // a line still being written
      lines_.push_back(line);
      read_ = in.tellg();
    }
  }

  std::string path_;
  std::streamoff read_ = 0;
  std::size_t seen_ = 0;
  std::vector<std::string> lines_;
};

// Presses a key in the window, as the user would.
bool Press(const std::string& display, unsigned long window, const std::string& key) {
  const std::string command =
      "DISPLAY=" + display + " xdotool windowfocus --sync " + std::to_string(window) + " key " + key;
  return std::system(command.c_str()) == 0;
}

// How the program must end after an interruption: the exit logo on
// standard output, and this exit code and standard error.
struct Ending {
  int exit_code = 0;
  std::string err;
};

class Interrupted : public testing::TestWithParam<Moment> {
 protected:
  // Runs the show in a window on `display` up to the moment, then
  // `interrupt` (true when it could be made) ends it; the show must end as
  // Esc in a wait ends it, from within that scene, with the logo and the
  // trace's last line. ended_after_: the seconds from the interruption to
  // the end.
  void Run(const std::function<bool(pid_t)>& interrupt, const std::string& display = Xvfb::Display(),
           const Ending& ending = {}) {
    SkipWithoutWindow();
    if (IsSkipped()) return;
    const Moment& m = GetParam();
    std::string name =
        std::string("interrupted-") + testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');
    const std::string dir = testing_support::MakeScratchDir(name);
    const std::string trace = dir + "/trace.txt";
    std::vector<std::string> env = {"DISPLAY=" + display, "SDL_AUDIODRIVER=dummy", "DRAMOR_TRACE=" + trace};
    xtest::Child child;
    ASSERT_TRUE(child.Start(kProgram, {"sb16"}, env, dir + "/out.txt", dir + "/err.txt"));
    TraceFollower follower(trace);
    if (m.esc_in_curve_scroller) {
      ASSERT_TRUE(follower.WaitFor("Scene CurveScroller", kReachMs));
      std::this_thread::sleep_for(std::chrono::seconds(2));
      const xtest::WindowInfo window = xtest::FindWindow(display, "dramor", 5000);
      ASSERT_NE(window.id, 0u);
      ASSERT_TRUE(Press(display, window.id, "Escape"));
    }
    ASSERT_TRUE(follower.WaitFor(std::string("Scene ") + m.scene, kReachMs));
    std::this_thread::sleep_for(std::chrono::milliseconds(m.ms_into_scene));
    ASSERT_EQ(follower.Scenes().back(), m.scene) << "still in the scene at the moment";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(interrupt(child.Pid()));
    EXPECT_EQ(child.Wait(kEndMs), ending.exit_code) << testing_support::ReadFile(dir + "/err.txt");
    ended_after_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(testing_support::ReadFile(dir + "/err.txt"), ending.err);
    EXPECT_EQ(testing_support::ReadFile(dir + "/out.txt"), faults::LogoText());
    // The exit screen came straight from the scene, and the trace is whole.
    const std::vector<std::string> scenes = follower.Scenes();
    ASSERT_GE(scenes.size(), 2u);
    EXPECT_EQ(scenes.back(), "ExitToText");
    EXPECT_EQ(scenes[scenes.size() - 2], m.scene);
    const std::vector<std::string> lines = testing_support::ReadLines(trace);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(faults::EventOf(lines.back()), "Exit 0");
  }

  double ended_after_ = 0;

  // The end scroller starts 169 s in; the rest is room for a loaded machine.
  static constexpr int kReachMs = 300000;
  static constexpr int kEndMs = 30000;
};

TEST_P(Interrupted, BySigtermEndsWithTheLogo) {
  // One SIGTERM, to the program alone (a second signal would end it at once).
  Run([](pid_t pid) { return ::kill(pid, SIGTERM) == 0; });
}

TEST_P(Interrupted, ByClosingTheWindowEndsWithTheLogo) {
  // The close button pressed, as a window manager sends it.
  Run([](pid_t) {
    const xtest::WindowInfo window = xtest::FindWindow(Xvfb::Display(), "dramor", 5000);
    return window.id != 0 && xtest::RequestClose(Xvfb::Display(), window);
  });
}

// The X server gone (killed, as a crash takes it): the show ends through its
// exit screen without the window, says why in one line (repeated after the
// logo) and ends with exit code 1, within a second. Before, Xlib ended the
// program on the spot with its own message: no logo, the trace cut.
TEST_P(Interrupted, ByTheDisplayGoingAwayEndsWithTheLogo) {
  testing_support::XServer own;
  if (!own.Start(800, 600)) GTEST_SKIP() << "Xvfb did not start";
  const std::string line =
      "dramor: lost the connection to the display " + own.Display() + "; the show ends\n";
  Run([&](pid_t) { return own.Signal(SIGKILL); }, own.Display(), {1, line + line});
  // A second of the loaded machine's beside the program's own.
  EXPECT_LT(ended_after_, 1.0 + 1.0);
}

INSTANTIATE_TEST_SUITE_P(Faults, Interrupted, testing::ValuesIn(kMoments),
                         [](const testing::TestParamInfo<Moment>& info) {
                           return std::string(info.param.name);
                         });

// SIGTERM as the X server dies or stops answering, two seconds into the
// title: the program ends within a second whatever the server does. Before,
// a frozen server held the window's closing, and with it the program, for
// ever; a server killed as the signal came ended the program inside Xlib.
struct ServerEnd {
  const char* what;
  int server_signal;
  // Whichever comes first, the signal's exit screen (0) or the lost
  // display (1), the logo is shown; a frozen server ends the program
  // killed by the signal, without it.
  std::vector<int> exit_codes;
  bool logo;
};

const ServerEnd kServerEnds[] = {
    {"killed", SIGKILL, {0, 1}, true},
    {"shut_down", SIGTERM, {0, 1}, true},
    {"frozen", SIGSTOP, {128 + SIGTERM}, false},
};

void PrintTo(const ServerEnd& c, std::ostream* os) { *os << c.what; }

class SigtermAsTheServer : public testing::TestWithParam<ServerEnd> {};

TEST_P(SigtermAsTheServer, EndsTheProgramWithinASecond) {
  if (!std::filesystem::exists(kProgram)) GTEST_SKIP() << "no window program built";
  const ServerEnd& c = GetParam();
  testing_support::XServer own;
  if (!own.Start(800, 600)) GTEST_SKIP() << "Xvfb did not start";
  const std::string dir = testing_support::MakeScratchDir(std::string("sigterm-server-") + c.what);
  const std::string trace = dir + "/trace.txt";
  xtest::Child child;
  ASSERT_TRUE(child.Start(kProgram, {"sb16"},
                          {"DISPLAY=" + own.Display(), "SDL_AUDIODRIVER=dummy", "DRAMOR_TRACE=" + trace},
                          dir + "/out.txt", dir + "/err.txt"));
  ASSERT_NE(xtest::WaitForTrace(trace, "Scene TitleSequence", 60000), "");
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(own.Signal(c.server_signal));
  ASSERT_EQ(::kill(child.Pid(), SIGTERM), 0);
  const int code = child.Wait(10000);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::string err = testing_support::ReadFile(dir + "/err.txt");
  EXPECT_NE(std::find(c.exit_codes.begin(), c.exit_codes.end(), code), c.exit_codes.end()) << code << err;
  EXPECT_EQ(testing_support::ReadFile(dir + "/out.txt"), c.logo ? faults::LogoText() : "");
  if (!c.logo) {
    EXPECT_EQ(err, "dramor: the show did not end in time after the signal; ending at once\n");
  }
  // A second of the loaded machine's beside the program's own.
  EXPECT_LT(seconds, 1.0 + 1.0);
}

INSTANTIATE_TEST_SUITE_P(Faults, SigtermAsTheServer, testing::ValuesIn(kServerEnds),
                         [](const testing::TestParamInfo<ServerEnd>& info) { return info.param.what; });

TEST(AudioDevice, NoneLeavesTheShowWithoutMusic) {
  SkipWithoutWindow();
  const auto r = testing_support::RunProgram(
      "/usr/bin/timeout", {"--foreground", "--preserve-status", "-s", "TERM", "3", kProgram, "sb16"}, "",
      Environment("no-such-audio-driver"));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Said as the music fails, and once more after the exit logo, where the
  // viewer reads it.
  EXPECT_EQ(r.err, "dramor: no music: no audio device\ndramor: no music: no audio device\n");
  EXPECT_EQ(r.out, faults::LogoText());
}

// ---- Hostile conditions ----------------------------------------------------

// A command for /bin/sh that runs the window program ("$0") under timeout,
// which sends one SIGTERM after `seconds`, with these redirections.
std::vector<std::string> Shell(const std::string& seconds, const std::string& redirections) {
  return {"-c",
          "exec /usr/bin/timeout --foreground --preserve-status -s TERM " + seconds + " \"$0\" sb16 " +
              redirections,
          kProgram};
}

struct StartCase {
  const char* what;
  const char* redirections;
  bool without_driver;  // run from a folder whose copy of the program has no sb16.mse beside it
  int exit_code;
  bool logo;
  const char* err;
};

// Closed standard streams: before, a closed standard error ended the
// program at once with exit code 1 (the X connection took descriptor 2 and
// the audio start-up pointed it at /dev/null), or hung when the "no music"
// line went into the X connection.
const StartCase kStarts[] = {
    {"closed_stderr", "2>&-", false, 0, true, nullptr},
    {"closed_stderr_without_the_driver", "2>&-", true, 0, true, nullptr},
    {"closed_stdin", "<&-", false, 0, true, ""},
    // The exit logo cannot be written: the write fault, never a logo in
    // another file.
    {"closed_stdout", ">&-", false, 29, false, "Runtime error 29 at WriteLine (standard output)\n"},
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.what; }

class HostileStart : public testing::TestWithParam<StartCase> {};

TEST_P(HostileStart, EndsAtTheRequestAsTheRulesSay) {
  SkipWithoutWindow();
  const StartCase& c = GetParam();
  std::string cwd;
  std::vector<std::string> shell = Shell("3", c.redirections);
  std::unique_ptr<faults::ShowFolder> folder;
  if (c.without_driver) {
    folder = std::make_unique<faults::ShowFolder>(std::string("window-") + c.what,
                                                  std::vector<std::string>{"sb16.mse"});
    std::filesystem::copy_file(kProgram, folder->File("dramor"));
    shell.back() = folder->File("dramor");
    cwd = folder->Path();
  }
  const auto r = testing_support::RunProgram("/bin/sh", shell, cwd, Environment("dummy"));
  EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
  if (c.err) {
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_EQ(r.out, c.logo ? faults::LogoText() : "");
}

INSTANTIATE_TEST_SUITE_P(Faults, HostileStart, testing::ValuesIn(kStarts),
                         [](const testing::TestParamInfo<StartCase>& info) { return info.param.what; });

// An X server that takes the connection and never answers: a listening
// socket on the TCP port of a free display number, never accepted from.
class SilentDisplay {
 public:
  SilentDisplay() {
    for (int n = 100; n < 1000 && fd_ < 0; ++n) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in at{};
      at.sin_family = AF_INET;
      at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      at.sin_port = htons(static_cast<uint16_t>(6000 + n));
      if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 && ::listen(fd, 8) == 0) {
        fd_ = fd;
        display_ = "127.0.0.1:" + std::to_string(n);
      } else {
        ::close(fd);
      }
    }
  }
  ~SilentDisplay() {
    if (fd_ >= 0) ::close(fd_);
  }
  const std::string& Display() const { return display_; }

 private:
  int fd_ = -1;
  std::string display_;
};

struct SilentCase {
  const char* what;
  const char* signal_after;  // seconds, or "" for none
  int exit_code;
  bool logo;
  const char* err_part;
  double most_seconds;
};

// Before, the window's opening waited for ever and only a second signal
// ended the program, killed, without the exit screen.
const SilentCase kSilent[] = {
    {"gives_up_with_a_message", "", 1, false, "did not answer within 10 s", 14},
    {"ends_at_the_first_request", "1", 0, true, "", 1.5 + 0.5 + 1},
};

void PrintTo(const SilentCase& c, std::ostream* os) { *os << c.what; }

class SilentServer : public testing::TestWithParam<SilentCase> {};

TEST_P(SilentServer, TheWindowsOpening) {
  if (!std::filesystem::exists(kProgram)) GTEST_SKIP() << "no window program built";
  const SilentCase& c = GetParam();
  const SilentDisplay display;
  ASSERT_FALSE(display.Display().empty());
  std::vector<std::string> args = {kProgram, "sb16"};
  if (*c.signal_after)
    args.insert(args.begin(), {"--foreground", "--preserve-status", "-s", "TERM", c.signal_after});
  else
    args.insert(args.begin(), {"--foreground", "-s", "KILL", "60"});
  const auto start = std::chrono::steady_clock::now();
  const auto r = testing_support::RunProgram("/usr/bin/timeout", args, "",
                                             {"DISPLAY=" + display.Display(), "SDL_AUDIODRIVER=dummy"});
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
  EXPECT_NE(r.err.find(c.err_part), std::string::npos) << r.err;
  EXPECT_EQ(r.out, c.logo ? faults::LogoText() : "");
  EXPECT_LT(seconds, c.most_seconds);
}

INSTANTIATE_TEST_SUITE_P(Faults, SilentServer, testing::ValuesIn(kSilent),
                         [](const testing::TestParamInfo<SilentCase>& info) { return info.param.what; });

// The event's time stamp in a trace, in seconds; -1 when it is not there.
double EventSeconds(const std::vector<std::string>& lines, const std::string& event) {
  for (const std::string& line : lines) {
    const std::size_t space = line.find(' ');
    if (space != std::string::npos && line.compare(space + 1, std::string::npos, event) == 0)
      return std::stod(line.substr(0, space)) / 1e6;
  }
  return -1;
}

// SDL's disk driver with no delay pulls audio in a tight loop, as ALSA's
// null device does. Before, the show's thread waited for the engine's lock
// while the audio thread rendered: the title took 33 s instead of 12.8 s.
// Its length on the wall clock must match the virtual clock's within 1 %.
TEST(AudioDevice, AGreedyOneCostsTheShowNoTime) {
  SkipWithoutWindow();
  const std::string folder = testing_support::MakeScratchDir("greedy-audio");
  const std::string trace = folder + "/trace.txt";
  const auto r = testing_support::RunProgram(
      "/usr/bin/timeout", {"--foreground", "--preserve-status", "-s", "TERM", "16", kProgram, "sb16"}, "",
      {"DISPLAY=" + Xvfb::Display(), "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/dev/null",
       "SDL_DISKAUDIODELAY=0", "DRAMOR_TRACE=" + trace});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, faults::LogoText());
  const std::vector<std::string> real = testing_support::ReadLines(trace);
  const double title = EventSeconds(real, "Scene CurveScroller") - EventSeconds(real, "Scene TitleSequence");
  const std::string virtual_trace = folder + "/virtual.txt";
  const auto v = testing_support::RunProgram(std::string(DRAMOR_BINARY_DIR) + "/dramor-record",
                                             {"--keys", "13500:esc", "--trace", virtual_trace, "sb16"});
  ASSERT_EQ(v.exit_code, 0) << v.err;
  const std::vector<std::string> virt = testing_support::ReadLines(virtual_trace);
  const double expected =
      EventSeconds(virt, "Scene CurveScroller") - EventSeconds(virt, "Scene TitleSequence");
  ASSERT_GT(expected, 12.0);
  EXPECT_NEAR(title, expected, expected * 0.01) << "the title on the wall clock against the virtual one";
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::AddGlobalTestEnvironment(new Xvfb);
  return RUN_ALL_TESTS();
}
