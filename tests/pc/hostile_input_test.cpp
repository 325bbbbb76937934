// The emulated PC under hostile conditions: data files that are not files
// (pipes, endless devices, dangling links, folders), names that match in
// several spellings, a request to end that comes during a load, and
// terminals that are dumb or narrow.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "pc/files.h"
#include "pc/pc.h"
#include "pc/text_screen.h"
#include "hosts/virtual/virtual_host.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder made the current directory for one test, and a file of a
// unique name beside the test program (the lookup's second folder).
class Scratch {
 public:
  explicit Scratch(const std::string& name)
      : path_(fs::temp_directory_path() / ("dramor-hostile-" + name + "-" + std::to_string(::getpid()))),
        previous_(fs::current_path()) {
    fs::remove_all(path_);
    fs::create_directories(path_);
    fs::current_path(path_);
  }
  ~Scratch() {
    fs::current_path(previous_);
    fs::remove_all(path_);
    for (const fs::path& p : beside_) fs::remove(p);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  void Beside(const std::string& name) {
    beside_.push_back(fs::path(pc::ExecutablePath()).parent_path() / name);
    std::ofstream(beside_.back()) << "beside";
  }
  fs::path BesidePath(const std::string& name) const {
    return fs::path(pc::ExecutablePath()).parent_path() / name;
  }

 private:
  fs::path path_, previous_;
  std::vector<fs::path> beside_;
};

void Regular(const std::string& name) { std::ofstream(name) << name; }

// A name unique to this test run, for the file beside the test program.
std::string Unique(const std::string& stem) { return stem + "-" + std::to_string(::getpid()) + ".dat"; }

struct LookupCase {
  const char* what;
  std::function<void(Scratch&, const std::string& name)> setup;
  // The name looked up, and where it must be found: a name in the current
  // folder, "beside" for the file beside the program, "" for nothing.
  std::string expected;
};

const LookupCase kLookups[] = {
    {"the exact spelling before any other",
     [](Scratch&, const std::string&) {
       for (const char* n : {"SHOW.DAT", "Show.dat", "show.dat", "sHOW.dat", "shoW.DAT"}) Regular(n);
     },
     "show.dat"},
    {"among other spellings, the first in byte order",
     [](Scratch&, const std::string&) {
       for (const char* n :
            {"shoW.DAT", "sHow.dat", "Show.dat", "show.DAT", "SHOW.dat", "ShOw.DaT", "SHOW.DAT"})
         Regular(n);
     },
     "SHOW.DAT"},
    {"a folder of that name is passed over for another spelling",
     [](Scratch&, const std::string&) {
       fs::create_directory("show.dat");
       Regular("SHOW.DAT");
     },
     "SHOW.DAT"},
    {"a dangling link does not hide the file beside the program",
     [](Scratch& s, const std::string& name) {
       fs::create_symlink("no-such-file", name);
       s.Beside(name);
     },
     "beside"},
    {"a folder does not hide the file beside the program",
     [](Scratch& s, const std::string& name) {
       fs::create_directory(name);
       s.Beside(name);
     },
     "beside"},
    {"a pipe does not hide the file beside the program",
     [](Scratch& s, const std::string& name) {
       ::mkfifo(name.c_str(), 0600);
       s.Beside(name);
     },
     "beside"},
};

void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.what; }

class Lookup : public testing::TestWithParam<LookupCase> {};

TEST_P(Lookup, FindsTheRegularFileItShould) {
  const LookupCase& c = GetParam();
  Scratch scratch("lookup");
  // The cases of one spelling look up "show.dat"; those that reach the
  // program's folder a name of their own, so that parallel runs do not meet.
  const std::string name = c.expected == "beside" ? Unique("show") : "show.dat";
  c.setup(scratch, name);
  const std::optional<std::string> found = pc::FindDataFile(name);
  ASSERT_TRUE(found.has_value());
  if (c.expected == "beside")
    EXPECT_EQ(fs::path(*found), scratch.BesidePath(name));
  else
    EXPECT_EQ(*found, "./" + c.expected);
}

INSTANTIATE_TEST_SUITE_P(DataFiles, Lookup, testing::ValuesIn(kLookups),
                         [](const testing::TestParamInfo<LookupCase>& info) {
                           std::string s = info.param.what;
                           for (char& ch : s)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return s;
                         });

// ---- Opening what is not a file -------------------------------------------

std::string opened_name;
bool went_on = false;

void OpenAndRead() {
  pc::File file = pc::File::OpenData(opened_name, "Test");
  uint8_t buffer[4096];
  while (file.Read(buffer, sizeof buffer) == sizeof buffer) {
  }
  went_on = true;
}

struct NotAFile {
  const char* what;
  std::function<void(const std::string& path)> make;
};

const NotAFile kNotFiles[] = {
    {"pipe", [](const std::string& p) { ::mkfifo(p.c_str(), 0600); }},
    {"endless_device", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }},
    {"folder", [](const std::string& p) { fs::create_directory(p); }},
};

void PrintTo(const NotAFile& c, std::ostream* os) { *os << c.what; }

class Refused : public testing::TestWithParam<NotAFile> {};

// Refused at once with the error of a file that cannot be opened; before,
// a pipe blocked its open for ever and /dev/zero was read without end.
TEST_P(Refused, AsAFileThatCannotBeOpened) {
  Scratch scratch("refused");
  GetParam().make("./data.dat");
  opened_name = "./data.dat";
  went_on = false;
  // A hang fails the test instead of holding the suite.
  ::alarm(20);
  testing::internal::CaptureStderr();
  const int code = vhost::Run({}, &OpenAndRead);
  const std::string err = testing::internal::GetCapturedStderr();
  ::alarm(0);
  EXPECT_EQ(code, pc::kAccessDenied);
  EXPECT_EQ(err, "Runtime error 5 at Test (./data.dat)\n");
  EXPECT_FALSE(went_on);
}

INSTANTIATE_TEST_SUITE_P(DataFiles, Refused, testing::ValuesIn(kNotFiles),
                         [](const testing::TestParamInfo<NotAFile>& info) { return info.param.what; });

// ---- A request to end during a load ---------------------------------------

bool exit_screen_ran = false;

void LoadAfterARequest() {
  pc::SetAbortHandler([] { exit_screen_ran = true; });
  pc::RequestAbort();
  OpenAndRead();
}

TEST(RequestToEnd, EndsALoadThroughTheExitScreen) {
  Scratch scratch("request");
  {
    std::ofstream big("big.dat", std::ios::binary);
    big << std::string(1 << 20, 'x');
  }
  opened_name = "big.dat";
  went_on = exit_screen_ran = false;
  EXPECT_EQ(vhost::Run({}, &LoadAfterARequest), 0);
  EXPECT_TRUE(exit_screen_ran);
  EXPECT_FALSE(went_on) << "the load ran to its end before the request was seen";
}

// ---- Terminals ---------------------------------------------------------------

struct TerminalCase {
  const char* what;
  const char* term;  // nullptr: unset
  unsigned short columns;
  bool clears;
  std::size_t longest;  // of the lines seen
};

const TerminalCase kTerminals[] = {
    {"xterm", "xterm", 80, true, 30},        {"dumb", "dumb", 80, false, 30},
    {"unnamed", nullptr, 80, false, 30},     {"narrow", "xterm", 20, true, 20},
    {"width_unknown", "xterm", 0, true, 30},
};

void PrintTo(const TerminalCase& c, std::ostream* os) { *os << c.what; }

class Terminal : public testing::TestWithParam<TerminalCase> {};

TEST_P(Terminal, GetsTheClearItCanShowAndLinesThatFit) {
  const TerminalCase& c = GetParam();
  int master = -1, slave = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = c.columns;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
  const char* old_term = std::getenv("TERM");
  const std::string saved_term = old_term ? old_term : "";
  if (c.term)
    ::setenv("TERM", c.term, 1);
  else
    ::unsetenv("TERM");
  std::fflush(stdout);
  const int saved = ::dup(STDOUT_FILENO);
  ::dup2(slave, STDOUT_FILENO);
  pc::text::Clear();
  pc::text::WriteLine(std::string(30, '='));
  pc::text::WriteLine("short");
  std::fflush(stdout);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  if (old_term)
    ::setenv("TERM", saved_term.c_str(), 1);
  else
    ::unsetenv("TERM");
  ::close(slave);
  std::string seen;
  char buffer[4096];
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
    seen.append(buffer, static_cast<std::size_t>(n));
  ::close(master);
  EXPECT_EQ(seen.find("\x1b[2J") != std::string::npos, c.clears) << seen;
  std::string text = seen;
  if (const std::size_t at = text.find("\x1b[H\x1b[2J"); at != std::string::npos) text.erase(at, 7);
  std::size_t longest = 0, run = 0;
  for (const char ch : text) {
    run = (ch == '\r' || ch == '\n') ? 0 : run + 1;
    longest = std::max(longest, run);
  }
  if (!c.clears) {
    EXPECT_EQ(seen.find('\x1b'), std::string::npos) << seen;
  }
  EXPECT_NE(seen.find("short"), std::string::npos) << seen;
  EXPECT_EQ(longest, c.longest) << seen;
}

INSTANTIATE_TEST_SUITE_P(TextScreen, Terminal, testing::ValuesIn(kTerminals),
                         [](const testing::TestParamInfo<TerminalCase>& info) { return info.param.what; });

}  // namespace
