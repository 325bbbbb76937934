// The window program under Xvfb, against the wall clock: SIGTERM and the
// window's close button in each scene end the show as Esc in a wait does
// (the exit logo, exit code 0), and a missing audio device leaves the show
// without music after one line. (A missing display: tests/sdl/.) Each case lasts as long as the show takes to
// reach its moment, so the moments are few and early in their scenes.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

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

struct Moment {
  const char* scene;
  int at_ms;  // from the program's start
};

// Early in each scene of the show (they start at 0, 12.8, 156.4 and 168.9 s).
const Moment kMoments[] = {
    {"TitleSequence", 2000}, {"CurveScroller", 20000}, {"PictureScene", 160000}, {"EndScroller", 175000}};

void PrintTo(const Moment& m, std::ostream* os) { *os << m.scene << " at " << m.at_ms << " ms"; }

std::vector<std::string> Environment(const char* audio) {
  return {"DISPLAY=" + Xvfb::Display(), std::string("SDL_AUDIODRIVER=") + audio};
}

void SkipWithoutWindow() {
  if (!std::filesystem::exists(kProgram)) GTEST_SKIP() << "no window program built";
  if (Xvfb::Display().empty()) GTEST_SKIP() << "Xvfb did not start";
}

class Interrupted : public testing::TestWithParam<Moment> {};

TEST_P(Interrupted, BySigtermEndsWithTheLogo) {
  SkipWithoutWindow();
  const Moment& m = GetParam();
  // timeout sends one SIGTERM at the moment (to the program alone, not its
  // process group: a second signal would end it at once) and hands back the
  // program's own exit.
  const auto r = testing_support::RunProgram(
      "/usr/bin/timeout",
      {"--foreground", "--preserve-status", "-s", "TERM", std::to_string(m.at_ms / 1000.0), kProgram, "sb16"},
      "", Environment("dummy"));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, faults::LogoText());
}

TEST_P(Interrupted, ByClosingTheWindowEndsWithTheLogo) {
  SkipWithoutWindow();
  const Moment& m = GetParam();
  // At the moment the close button is pressed, as a window manager sends it.
  bool closed = false;
  std::thread close([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(m.at_ms));
    const xtest::WindowInfo window = xtest::FindWindow(Xvfb::Display(), "dramor", 5000);
    closed = window.id != 0 && xtest::RequestClose(Xvfb::Display(), window);
  });
  const auto r = testing_support::RunProgram(kProgram, {"sb16"}, "", Environment("dummy"));
  close.join();
  EXPECT_TRUE(closed) << "the window was there to close";
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, faults::LogoText());
}

INSTANTIATE_TEST_SUITE_P(Faults, Interrupted, testing::ValuesIn(kMoments),
                         [](const testing::TestParamInfo<Moment>& info) {
                           return std::string(info.param.scene);
                         });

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
  if (c.err) EXPECT_EQ(r.err, c.err);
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
