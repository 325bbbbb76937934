// Text that cannot reach the screen: standard output on a full disk, closed,
// or a pipe whose reader has gone. Each ends the program with the run-time
// error report of a write fault, never with success and never killed unseen
// by SIGPIPE; the help texts and the exit logo alike, in both programs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_program.h"
#include "show_folder.h"

namespace {

using testing_support::StandardOutput;

const std::string kReport = "Runtime error 29 at WriteLine (standard output)\n";

struct Case {
  const char* what;
  std::string program;
  std::vector<std::string> args;
};

const char* OutputName(StandardOutput out) {
  switch (out) {
    case StandardOutput::kCaptured: return "a pipe";
    case StandardOutput::kFullDisk: return "a full disk";
    case StandardOutput::kClosed: return "a closed standard output";
    case StandardOutput::kReaderGone: return "a pipe without a reader";
  }
  return "";
}

TEST(TextScreen, AWriteThatFailsIsARunTimeError) {
  const faults::ShowFolder folder("text-screen");
  const std::string recorder = folder.File("dramor-record");
  const Case cases[] = {
      {"the window program's help", DRAMOR_SDL_PROGRAM, {"?"}},
      {"the window program's option message", DRAMOR_SDL_PROGRAM, {"sb16", "x"}},
      {"the recorder's help", recorder, {"--", "?"}},
      // Its own file as the program: plain mode, without a word about it.
      {"the recorder's exit logo", recorder, {"--program", recorder, "nosound"}},
  };
  for (const Case& c : cases) {
    for (const StandardOutput out :
         {StandardOutput::kFullDisk, StandardOutput::kClosed, StandardOutput::kReaderGone}) {
      const auto r = testing_support::RunProgram(c.program, c.args, folder.Path(), {}, out);
      EXPECT_EQ(r.exit_code, 29) << c.what << " to " << OutputName(out);
      EXPECT_EQ(r.err, kReport) << c.what << " to " << OutputName(out);
    }
    // The same program with a reader writes all of it and ends as it should.
    const auto r = testing_support::RunProgram(c.program, c.args, folder.Path());
    EXPECT_EQ(r.exit_code, 0) << c.what;
    EXPECT_NE(r.out, "") << c.what;
    EXPECT_EQ(r.err, "") << c.what;
  }
}

// The run-time error comes after the exit screen has printed: the trace
// ends with the write fault's code, not with 0.
TEST(TextScreen, TheExitLogosFailedWriteEndsTheTraceWithItsCode) {
  const faults::ShowFolder folder("text-screen-trace");
  const auto r = testing_support::RunProgram(folder.File("dramor-record"),
                                             {"--trace", folder.File("trace.txt"), "nosound"}, folder.Path(),
                                             {}, StandardOutput::kFullDisk);
  EXPECT_EQ(r.exit_code, 29);
  const std::vector<std::string> events = folder.TraceEvents();
  ASSERT_FALSE(events.empty());
  EXPECT_NE(std::find(events.begin(), events.end(), "Scene ExitToText"), events.end());
  EXPECT_EQ(events.back(), "Exit 29");
}

}  // namespace
