// The window program under Xvfb, against the wall clock: SIGTERM and the
// window's close button in each scene end the show as Esc in a wait does
// (the exit logo, exit code 0), and a missing audio device leaves the show
// without music after one line. (A missing display: tests/sdl/.) Each case lasts as long as the show takes to
// reach its moment, so the moments are few and early in their scenes.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "run_program.h"
#include "show_folder.h"
#include "x_server.h"

namespace {

const std::string kProgram = std::string(DRAMOR_BINARY_DIR) + "/dramor";
const std::string kCloser = std::string(DRAMOR_BINARY_DIR) + "/tests/faults/dramor-close-window";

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
  testing_support::ProgramResult closer;
  std::thread close([&] {
    closer =
        testing_support::RunProgram(kCloser, {std::to_string(m.at_ms), "dramor"}, "", Environment("dummy"));
  });
  const auto r = testing_support::RunProgram(kProgram, {"sb16"}, "", Environment("dummy"));
  close.join();
  EXPECT_EQ(closer.exit_code, 0) << "the window was there to close: " << closer.err;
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
  EXPECT_EQ(r.err, "dramor: no music: no audio device\n");
  EXPECT_EQ(r.out, faults::LogoText());
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::AddGlobalTestEnvironment(new Xvfb);
  return RUN_ALL_TESTS();
}
