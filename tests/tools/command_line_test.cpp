// The command-line manners of the packer and the composer: --help and -h on
// standard output, --version, unknown options and missing operands with exit
// code 2, and "-" for standard output where a file is written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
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

// An output name that is not a regular file is written in place: a FIFO
// stays a FIFO (its reader gets the module), a folder is refused and kept, a
// link to a file stays a link and the file it names gets the module. Only
// the test's own scratch folder is touched.
TEST(ToolCommandLine, AnOutputThatIsNotARegularFileIsWrittenInPlace) {
  namespace fs = std::filesystem;
  const std::string dir = testing_support::MakeScratchDir("tool-in-place");
  const std::string score = DRAMOR_SOURCE_DIR "/data/songs/intro.score";
  const std::string module = testing_support::ReadFile(DRAMOR_BINARY_DIR "/generated/intro.GDM");
  ASSERT_FALSE(module.empty());
  const std::string compose = Tool("dramor-compose");

  const std::string fifo = dir + "/pipe.GDM";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Read without blocking, so that a FIFO the program replaced (and never
  // opened) fails the test instead of hanging it.
  const int fifo_fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fifo_fd, 0);
  std::string from_fifo;
  std::atomic<bool> ended{false};
  std::thread reader([&] {
    char buf[65536];
    for (;;) {
      const bool last = ended;
      const ssize_t n = ::read(fifo_fd, buf, sizeof buf);
      if (n > 0) {
        from_fifo.append(buf, static_cast<std::size_t>(n));
      } else if (last) {
        break;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
  });
  const auto to_fifo = RunProgram(compose, {score, fifo});
  ended = true;
  reader.join();
  ::close(fifo_fd);
  EXPECT_EQ(to_fifo.exit_code, 0) << to_fifo.err;
  EXPECT_EQ(from_fifo, module);
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));

  const std::string folder = dir + "/folder.GDM";
  fs::create_directory(folder);
  const auto to_folder = RunProgram(compose, {score, folder});
  EXPECT_EQ(to_folder.exit_code, 1);
  EXPECT_NE(to_folder.err.find("Is a directory"), std::string::npos) << to_folder.err;
  EXPECT_TRUE(fs::is_directory(folder));

  std::ofstream(dir + "/real.GDM") << "old";
  fs::create_symlink("real.GDM", dir + "/link.GDM");
  const auto to_link = RunProgram(compose, {score, dir + "/link.GDM"});
  EXPECT_EQ(to_link.exit_code, 0) << to_link.err;
  EXPECT_TRUE(fs::is_symlink(dir + "/link.GDM"));
  EXPECT_EQ(testing_support::ReadFile(dir + "/real.GDM"), module);
  // Nothing else is left in the folder: no temporary beside any of them.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
  EXPECT_EQ(entries, 4u);
}

}  // namespace
