// The command-line manners of the packer and the composer: --help and -h on
// standard output, --version, unknown options and missing operands with exit
// code 2, and "-" for standard output where a file is written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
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

namespace {

namespace fs = std::filesystem;

std::size_t Lines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

// An output that names one of the tool's inputs, by its own name, another
// spelling or a link, is refused in one line and the input stays as it was.
// The packer may write over its EXECUTABLE (the build packs in place): all
// of it is in the output.
TEST(ToolInputs, AnOutputThatIsAnInputIsRefusedAndTheInputKept) {
  const std::string dir = testing_support::MakeScratchDir("tool-output-is-input");
  const std::string score = testing_support::ReadFile(DRAMOR_SOURCE_DIR "/data/songs/intro.score");
  const std::string picture = testing_support::ReadFile(DRAMOR_SOURCE_DIR "/data/pic.dat");
  struct Case {
    const char* tool;
    std::vector<std::string> args;
    const char* input;  // the file that must stay as it was ("" for none)
    int exit_code;
  };
  const Case cases[] = {
      {"dramor-compose", {"self.score", "self.score"}, "self.score", 1},
      {"dramor-compose", {"self.score", "./self.score"}, "self.score", 1},
      {"dramor-compose", {"self.score", "link.score"}, "self.score", 1},
      {"dramor-compose", {"link.score", "self.score"}, "self.score", 1},
      {"dramor-pack", {"pic2.pcx", "program", "pic2.pcx"}, "pic2.pcx", 1},
      {"dramor-pack", {"link.pcx", "program", "pic.pcx", "pic2.pcx"}, "pic2.pcx", 1},
      {"dramor-pack", {"program", "program", "pic2.pcx"}, "", 0},
  };
  for (const Case& c : cases) {
    std::string shown = c.tool;
    for (const auto& a : c.args) shown += " " + a;
    SCOPED_TRACE(shown);
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir + "/self.score") << score;
    std::ofstream(dir + "/pic.pcx") << picture;
    std::ofstream(dir + "/pic2.pcx") << picture;
    std::ofstream(dir + "/program") << "a program";
    fs::create_symlink("self.score", dir + "/link.score");
    fs::create_symlink("pic2.pcx", dir + "/link.pcx");
    const auto r = RunProgram(Tool(c.tool), c.args, dir);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    if (c.exit_code != 0) {
      EXPECT_NE(r.err.find(": cannot write "), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("it is the input "), std::string::npos) << r.err;
      EXPECT_EQ(Lines(r.err), 1u) << r.err;
      EXPECT_EQ(testing_support::ReadFile(dir + "/" + c.input),
                std::string(c.input) == "self.score" ? score : picture);
    } else {
      EXPECT_EQ(testing_support::ReadFile(dir + "/program").rfind("a program", 0), 0u);
      EXPECT_GT(fs::file_size(dir + "/program"), picture.size());
    }
  }
}

// A folder or a device as an input is refused with its reason in one line,
// before it is read; a file that is not there says why; a pipe is read up to
// the tool's bound and no further.
TEST(ToolInputs, AFolderADeviceOrAnEndlessPipeIsOneLine) {
  const std::string dir = testing_support::MakeScratchDir("tool-odd-inputs");
  const std::string score = DRAMOR_SOURCE_DIR "/data/songs/intro.score";
  const std::string picture = DRAMOR_SOURCE_DIR "/data/pic.dat";
  const std::string program = dir + "/program";
  std::ofstream(program) << "a program";
  fs::create_directory(dir + "/folder");
  ASSERT_EQ(::mkfifo((dir + "/endless").c_str(), 0600), 0);
  struct Case {
    const char* tool;
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {"dramor-compose", {"folder", "out.GDM"}, "folder: cannot read the score: it is a folder\n"},
      {"dramor-compose", {"/dev/zero", "out.GDM"}, "/dev/zero: cannot read the score: it is a device\n"},
      {"dramor-compose",
       {"missing", "out.GDM"},
       "missing: cannot read the score: No such file or directory\n"},
      {"dramor-compose",
       {"endless", "out.GDM"},
       "endless: cannot read the score: it is larger than 1048576 bytes\n"},
      {"dramor-pack", {"out", "folder", picture}, "dramor-pack: cannot read folder: it is a folder\n"},
      {"dramor-pack", {"out", program, "folder"}, "dramor-pack: cannot read folder: it is a folder\n"},
      {"dramor-pack", {"out", "/dev/zero", picture}, "dramor-pack: cannot read /dev/zero: it is a device\n"},
      {"dramor-pack", {"out", program, "/dev/zero"}, "dramor-pack: cannot read /dev/zero: it is a device\n"},
      {"dramor-pack",
       {"out", program, "endless"},
       "dramor-pack: cannot read endless: it is larger than 1048576 bytes\n"},
  };
  ::signal(SIGPIPE, SIG_IGN);
  for (const Case& c : cases) {
    std::string shown = c.tool;
    for (const auto& a : c.args) shown += " " + a;
    SCOPED_TRACE(shown);
    // A writer that goes on until its reader leaves.
    std::thread writer;
    if (std::find(c.args.begin(), c.args.end(), "endless") != c.args.end()) {
      writer = std::thread([&dir] {
        const int fd = ::open((dir + "/endless").c_str(), O_WRONLY);
        static const std::vector<char> zeros(65536, ' ');
        while (fd >= 0 && ::write(fd, zeros.data(), zeros.size()) > 0) {
        }
        if (fd >= 0) ::close(fd);
      });
    }
    const auto r = RunProgram(Tool(c.tool), c.args, dir);
    if (writer.joinable()) writer.join();
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, c.message);
    EXPECT_FALSE(fs::exists(dir + "/out") || fs::exists(dir + "/out.GDM"));
  }
}

// The files the tools write take the user's umask, as any new file does,
// also where they replace one.
TEST(ToolOutputs, FollowTheUmask) {
  const std::string dir = testing_support::MakeScratchDir("tool-umask");
  const std::string program = dir + "/program";
  std::ofstream(program) << "a program";
  std::ofstream(dir + "/old") << "old";
  ::chmod((dir + "/old").c_str(), 0600);
  struct Case {
    mode_t umask;
    const char* tool;
    std::vector<std::string> args;
    mode_t mode;
  };
  const Case cases[] = {
      {077, "dramor-pack", {dir + "/old", program, DRAMOR_SOURCE_DIR "/data/pic.dat"}, 0700},
      {022, "dramor-pack", {dir + "/new", program, DRAMOR_SOURCE_DIR "/data/pic.dat"}, 0755},
      {077, "dramor-compose", {DRAMOR_SOURCE_DIR "/data/songs/intro.score", dir + "/old"}, 0600},
      {027, "dramor-compose", {DRAMOR_SOURCE_DIR "/data/songs/intro.score", dir + "/new2"}, 0640},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[c.tool == std::string("dramor-pack") ? 0 : 1]);
    const mode_t saved = ::umask(c.umask);
    const auto r = RunProgram(Tool(c.tool), c.args);
    ::umask(saved);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    struct stat st;
    ASSERT_EQ(::stat(c.args[c.tool == std::string("dramor-pack") ? 0 : 1].c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
  }
}

// What a tool echoes of a score or a name reaches the terminal with its
// control bytes written out.
TEST(ToolOutputs, ControlBytesInWhatIsEchoedAreWrittenOut) {
  const std::string dir = testing_support::MakeScratchDir("tool-control-bytes");
  std::ofstream(dir + "/bad.score") << "title \"t\"\npan 7\n\x1b[2J\x07oops\n";
  const auto compose = RunProgram(Tool("dramor-compose"), {"bad.score", "out.GDM"}, dir);
  EXPECT_EQ(compose.exit_code, 1);
  EXPECT_EQ(compose.err, "bad.score:3: unknown keyword '\\x1B[2J\\x07oops'\n");
  const auto pack = RunProgram(Tool("dramor-pack"), {"out", "no\x1b]0;title\x07", "pic"}, dir);
  EXPECT_EQ(pack.exit_code, 1);
  EXPECT_EQ(pack.err, "dramor-pack: cannot read no\\x1B]0;title\\x07: No such file or directory\n");
  const auto misuse = RunProgram(Tool("dramor-pack"), {"--\x1b[31m"}, dir);
  EXPECT_EQ(misuse.exit_code, 2);
  EXPECT_EQ(misuse.err.rfind("dramor-pack: unknown option --\\x1B[31m\n", 0), 0u) << misuse.err;
}

}  // namespace
