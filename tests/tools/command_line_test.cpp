// The command-line manners of the packer and the composer: --help and -h on
// standard output, --version, unknown options and missing operands with exit
// code 2, and "-" for standard output where a file is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_program.h"

namespace {

using testing_support::RunProgram;
using testing_support::StandardOutput;

struct Case {
  const char* tool;
  std::vector<std::string> args;
  int exit_code;
  std::string out_starts;  // standard output begins with this ("" = empty)
  std::string err_starts;  // standard error begins with this ("" = empty)
};

std::string Tool(const std::string& name) { return std::string(DRAMOR_BINARY_DIR) + "/" + name; }

TEST(ToolCommandLine, HelpVersionAndMisuse) {
  std::vector<Case> cases;
  for (const char* tool : {"dramor-pack", "dramor-compose"}) {
    const std::string t = tool;
    const std::string usage = "usage: " + t + " [OPTIONS] ";
    const std::vector<Case> rows = {
        {tool, {"--help"}, 0, usage, ""},
        {tool, {"-h"}, 0, usage, ""},
        {tool, {"--version"}, 0, t + " " DRAMOR_VERSION "\n", ""},
        {tool, {"--bogus"}, 2, "", t + ": unknown option --bogus\n" + usage},
        {tool, {"--bogus=1", "a", "b", "c"}, 2, "", t + ": unknown option --bogus\n"},
        {tool, {"-x", "a", "b", "c"}, 2, "", t + ": unknown option -x\n"},
        {tool, {}, 2, "", t + ": needs "},
        {tool, {"a"}, 2, "", t + ": needs "},
    };
    cases.insert(cases.end(), rows.begin(), rows.end());
  }
  for (const Case& c : cases) {
    std::string shown = c.tool;
    for (const auto& a : c.args) shown += " " + a;
    const auto r = RunProgram(Tool(c.tool), c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << shown << "\n" << r.err;
    if (c.out_starts.empty()) {
      EXPECT_EQ(r.out, "") << shown;
    }
    EXPECT_EQ(r.out.rfind(c.out_starts, 0), 0u) << shown << "\n" << r.out;
    if (c.err_starts.empty()) {
      EXPECT_EQ(r.err, "") << shown;
    }
    EXPECT_EQ(r.err.rfind(c.err_starts, 0), 0u) << shown << "\n" << r.err;
  }
  // The whole help, the same for both spellings.
  EXPECT_EQ(RunProgram(Tool("dramor-pack"), {"--help"}).out, RunProgram(Tool("dramor-pack"), {"-h"}).out);
}

// "-" in place of the output file writes the same bytes to standard output;
// a standard output that cannot take them is an error, not a success.
TEST(ToolCommandLine, DashWritesToStandardOutput) {
  const std::string dir = testing_support::MakeScratchDir("tool-dash");
  const std::string picture = DRAMOR_SOURCE_DIR "/data/pic.dat";
  const std::string program = dir + "/program";
  std::ofstream(program) << "a program";
  const std::string score = DRAMOR_SOURCE_DIR "/data/songs/intro.score";
  struct Output {
    const char* tool;
    std::vector<std::string> to_file, to_dash;
  };
  const Output outputs[] = {
      {"dramor-pack", {dir + "/packed", program, picture}, {"-", program, picture}},
      {"dramor-compose", {score, dir + "/intro.GDM"}, {score, "-"}},
  };
  for (const Output& o : outputs) {
    const auto file = RunProgram(Tool(o.tool), o.to_file);
    ASSERT_EQ(file.exit_code, 0) << file.err;
    const auto dash = RunProgram(Tool(o.tool), o.to_dash, dir);
    EXPECT_EQ(dash.exit_code, 0) << dash.err;
    EXPECT_EQ(dash.err, "");
    EXPECT_EQ(dash.out, testing_support::ReadFile(o.to_file[o.tool == std::string("dramor-pack") ? 0 : 1]))
        << o.tool;
    EXPECT_FALSE(std::filesystem::exists(dir + "/-")) << o.tool << " wrote a file named -";
    const auto full = RunProgram(Tool(o.tool), o.to_dash, dir, {}, StandardOutput::kFullDisk);
    EXPECT_EQ(full.exit_code, 1) << o.tool;
    EXPECT_NE(full.err.find("No space left on device"), std::string::npos) << full.err;
  }
}

}  // namespace
