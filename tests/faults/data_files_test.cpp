// The whole recorder with one of the show's files missing, a folder, empty or
// unreadable. A file the show itself reads stops it with the run-time error
// (its exit code the DOS error, the screen left as it is, no exit logo); a
// driver or a song that the engine cannot use leaves the show without that
// music after one line on standard error.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "show_folder.h"

namespace {

using faults::ShowFolder;

constexpr const char* kSetpriv = "/usr/bin/setpriv";

// kPipe: a named pipe (its open would block for ever); kEndless: a link to
// /dev/zero (endless bytes that are no pixel characters); kHuge: a sparse
// file of a terabyte of zeros.
enum class Fault { kMissing, kFolder, kEmpty, kUnreadable, kPipe, kEndless, kHuge };
enum class Outcome { kRunError, kNoMusic, kShowRuns };

struct Case {
  const char* file;
  Fault fault;
  const char* word;
  Outcome outcome;
  int exit_code;
};

const Case kCases[] = {
    {"fnt.dat", Fault::kMissing, "sb16", Outcome::kRunError, 2},
    {"i01.das", Fault::kMissing, "sb16", Outcome::kRunError, 2},
    {"g01.das", Fault::kMissing, "sb16", Outcome::kRunError, 2},
    {"pic.dat", Fault::kMissing, "sb16", Outcome::kRunError, 2},
    {"intro.GDM", Fault::kMissing, "sb16", Outcome::kRunError, 2},
    {"resten.GDM", Fault::kMissing, "sb16", Outcome::kRunError, 2},
    {"blaha.GDM", Fault::kMissing, "sb16", Outcome::kRunError, 2},
    {"sb16.mse", Fault::kMissing, "sb16", Outcome::kNoMusic, 0},
    {"gus.mse", Fault::kMissing, "gus", Outcome::kNoMusic, 0},
    {"SB2x.MSE", Fault::kMissing, "sb2", Outcome::kNoMusic, 0},
    {"sbpro.mse", Fault::kMissing, "sbpro", Outcome::kNoMusic, 0},
    {"sb1x.mse", Fault::kMissing, "sb1", Outcome::kNoMusic, 0},
    // Without music no song and no driver file is ever opened.
    {"intro.GDM", Fault::kMissing, "nosound", Outcome::kShowRuns, 0},
    {"sb16.mse", Fault::kMissing, "nosound", Outcome::kShowRuns, 0},

    {"fnt.dat", Fault::kFolder, "sb16", Outcome::kRunError, 5},
    {"i01.das", Fault::kFolder, "sb16", Outcome::kRunError, 5},
    {"g01.das", Fault::kFolder, "sb16", Outcome::kRunError, 5},
    {"pic.dat", Fault::kFolder, "sb16", Outcome::kRunError, 5},
    {"blaha.GDM", Fault::kFolder, "sb16", Outcome::kRunError, 5},
    {"sb16.mse", Fault::kFolder, "sb16", Outcome::kNoMusic, 0},

    // An empty font draws no glyphs and empty texts show nothing: the show
    // runs. An empty picture has no palette to read.
    {"fnt.dat", Fault::kEmpty, "sb16", Outcome::kShowRuns, 0},
    {"i01.das", Fault::kEmpty, "sb16", Outcome::kShowRuns, 0},
    {"g01.das", Fault::kEmpty, "sb16", Outcome::kShowRuns, 0},
    {"pic.dat", Fault::kEmpty, "sb16", Outcome::kRunError, 100},
    {"resten.GDM", Fault::kEmpty, "sb16", Outcome::kNoMusic, 0},
    {"sbpro.mse", Fault::kEmpty, "sbpro", Outcome::kNoMusic, 0},

    {"fnt.dat", Fault::kUnreadable, "sb16", Outcome::kRunError, 5},
    {"pic.dat", Fault::kUnreadable, "sb16", Outcome::kRunError, 5},
    {"intro.GDM", Fault::kUnreadable, "sb16", Outcome::kRunError, 5},
    {"sb16.mse", Fault::kUnreadable, "sb16", Outcome::kNoMusic, 0},

    // What is not a regular file is refused at once, as a file that cannot
    // be opened; before, these hung or ran without end.
    {"fnt.dat", Fault::kPipe, "sb16", Outcome::kRunError, 5},
    {"i01.das", Fault::kPipe, "sb16", Outcome::kRunError, 5},
    {"pic.dat", Fault::kPipe, "sb16", Outcome::kRunError, 5},
    {"intro.GDM", Fault::kPipe, "sb16", Outcome::kRunError, 5},
    {"sb16.mse", Fault::kPipe, "sb16", Outcome::kNoMusic, 0},
    {"fnt.dat", Fault::kEndless, "sb16", Outcome::kRunError, 5},
    {"g01.das", Fault::kEndless, "sb16", Outcome::kRunError, 5},
    {"resten.GDM", Fault::kEndless, "sb16", Outcome::kRunError, 5},
    {"gus.mse", Fault::kEndless, "gus", Outcome::kNoMusic, 0},
    // A loader reads no more than it can use: a font no more than a page's
    // worth of pixel characters can take (no glyphs here), a song no more
    // than a song can be.
    {"fnt.dat", Fault::kHuge, "sb16", Outcome::kShowRuns, 0},
    {"blaha.GDM", Fault::kHuge, "sb16", Outcome::kNoMusic, 0},
};

const char* FaultName(Fault f) {
  switch (f) {
    case Fault::kMissing: return "missing";
    case Fault::kFolder: return "folder";
    case Fault::kEmpty: return "empty";
    case Fault::kUnreadable: return "unreadable";
    case Fault::kPipe: return "pipe";
    case Fault::kEndless: return "endless";
    case Fault::kHuge: return "huge";
  }
  return "";
}

int CountLines(const std::string& s) {
  int n = 0;
  for (const char c : s) n += c == '\n';
  return n;
}

void PrintTo(const Case& c, std::ostream* os) { *os << FaultName(c.fault) << " " << c.file << " " << c.word; }

class BrokenDataFile : public testing::TestWithParam<Case> {};

TEST_P(BrokenDataFile, EndsAsTheFailureRulesSay) {
  const Case& c = GetParam();
  // Root reads files of mode 000: as root, the recorder runs as nobody, from
  // a folder that nobody can reach wherever the checkout lies.
  std::vector<std::string> runner;
  faults::Reach reach = faults::Reach::kBuildFolder;
  if (c.fault == Fault::kUnreadable && ::geteuid() == 0) {
    if (::access(kSetpriv, X_OK) != 0) GTEST_SKIP() << "root reads files of mode 000, and no setpriv";
    runner = {kSetpriv, "--reuid=65534", "--regid=65534", "--clear-groups"};
    reach = faults::Reach::kEveryUser;
  }
  const std::string name = std::string(FaultName(c.fault)) + "-" + c.file + "-" + c.word;
  const ShowFolder folder(name, {c.file}, reach);
  switch (c.fault) {
    case Fault::kMissing: break;
    case Fault::kFolder: std::filesystem::create_directory(folder.File(c.file)); break;
    case Fault::kEmpty: std::ofstream(folder.File(c.file)).flush(); break;
    case Fault::kUnreadable:
      std::filesystem::copy_file(std::string(DRAMOR_BINARY_DIR) + "/" + c.file, folder.File(c.file));
      ::chmod(folder.File(c.file).c_str(), 0);
      // Room for the trace whoever runs the recorder.
      ::chmod(folder.Path().c_str(), 0777);
      break;
    case Fault::kPipe: ::mkfifo(folder.File(c.file).c_str(), 0600); break;
    case Fault::kEndless: std::filesystem::create_symlink("/dev/zero", folder.File(c.file)); break;
    case Fault::kHuge:
      std::ofstream(folder.File(c.file)).flush();
      std::filesystem::resize_file(folder.File(c.file), 1ULL << 40);
      break;
  }
  // A run that hangs fails its case instead of holding the suite.
  if (runner.empty()) runner = {"/usr/bin/timeout", "60"};
  const auto r = folder.Record({c.word}, runner);
  const std::vector<std::string> events = folder.TraceEvents();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
  EXPECT_EQ(events.back(), "Exit " + std::to_string(c.exit_code));
  const bool exit_screen = std::find(events.begin(), events.end(), "Scene ExitToText") != events.end();
  switch (c.outcome) {
    case Outcome::kRunError:
      EXPECT_EQ(r.err.rfind("Runtime error " + std::to_string(c.exit_code) + " at ", 0), 0u) << r.err;
      EXPECT_NE(r.err.find(c.file), std::string::npos) << "the place names the file: " << r.err;
      EXPECT_EQ(CountLines(r.err), 1) << r.err;
      EXPECT_EQ(r.out, "");
      EXPECT_FALSE(exit_screen);
      // The screen stays in the mode it is in.
      EXPECT_EQ(std::find(events.begin(), events.end(), "SetVideoMode 3"), events.end());
      break;
    case Outcome::kNoMusic:
      EXPECT_EQ(CountLines(r.err), 1) << r.err;
      EXPECT_NE(r.err.find(c.file), std::string::npos) << r.err;
      EXPECT_EQ(r.out, faults::LogoText());
      EXPECT_TRUE(exit_screen);
      break;
    case Outcome::kShowRuns:
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.out, faults::LogoText());
      EXPECT_TRUE(exit_screen);
      break;
  }
}

std::string CaseName(const testing::TestParamInfo<Case>& info) {
  std::string name = std::string(FaultName(info.param.fault)) + "_" + info.param.file + "_" + info.param.word;
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Faults, BrokenDataFile, testing::ValuesIn(kCases), CaseName);

// The recorder reads the packed program as its own: with the picture inside
// it, the show needs no pic.dat.
TEST(PackedProgram, CarriesThePictureWhenPicDatIsMissing) {
  const std::string packed = std::string(DRAMOR_BINARY_DIR) + "/dramor";
  if (!std::filesystem::exists(packed)) GTEST_SKIP() << "no packed program built";
  const ShowFolder folder("packed-no-pic", {"pic.dat"});
  const auto r = folder.Record({"--program", packed, "nosound"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, faults::LogoText());
}

// What the no-music line echoes of a damaged driver file reaches the
// terminal with its control bytes written out.
TEST(DriverFileLine, WritesOutTheControlBytesItEchoes) {
  const ShowFolder folder("driver-control-bytes");
  std::ofstream(folder.File("sb16.mse"), std::ios::trunc) << "dramor sound driver 1\n\x1b[2Jbogus 1\n";
  const auto r = folder.Record({"--keys", "100:esc", "sb16"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "dramor: no music: driver file \"sb16.mse\" line 2: unknown key \"\\x1B[2Jbogus\"\n");
}

}  // namespace
