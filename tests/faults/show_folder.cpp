#include "show_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace faults {

// left_out is matched against these names exactly, case included: "sb2x.mse" would leave out
// nothing, since the entry is "SB2x.MSE".
const std::vector<std::string> kShowFiles = {"fnt.dat",   "i01.das",    "g01.das",   "pic.dat",
                                             "intro.GDM", "resten.GDM", "blaha.GDM", "SB2x.MSE",
                                             "gus.mse",   "sb16.mse",   "sbpro.mse", "sb1x.mse"};

namespace {

// Every folder from the root down to `dir` lets others pass (search bit).
bool EveryUserCanEnter(const std::filesystem::path& dir) {
  std::filesystem::path at;
  for (const auto& part : std::filesystem::absolute(dir)) {
    at /= part;
    struct stat st;
    if (::stat(at.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !(st.st_mode & S_IXOTH)) return false;
  }
  return true;
}

// A fresh folder of mode 0755 under the first temporary folder that every
// user can enter; "" when there is none.
std::string MakeFolderForEveryUser(const std::string& name) {
  std::vector<std::string> bases;
  if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir && *tmpdir) bases.emplace_back(tmpdir);
  bases.insert(bases.end(), {"/tmp", "/var/tmp", "/dev/shm"});
  for (const std::string& base : bases) {
    if (!EveryUserCanEnter(base)) continue;
    std::string path = base + "/dramor-" + name + "-XXXXXX";
    // mkdtemp fills in the X's within path itself and creates the folder with mode 0700, so other
    // users get in only through the chmod that follows.
    if (::mkdtemp(path.data()) == nullptr) continue;
    ::chmod(path.c_str(), 0755);
    return path;
  }
  return "";
}

}  // namespace

ShowFolder::ShowFolder(const std::string& name, const std::vector<std::string>& left_out, Reach reach) {
  namespace fs = std::filesystem;
  if (reach == Reach::kEveryUser) {
    path_ = MakeFolderForEveryUser(name);
    // Stays false for a scratch folder in the build area, including the fallback below, so the
    // destructor leaves that one alone.
    remove_ = !path_.empty();
    // Strict: a run that cannot be set up fails rather than passing unseen.
    if (path_.empty()) ADD_FAILURE() << "no temporary folder that every user can enter";
  }
  if (path_.empty()) path_ = testing_support::MakeScratchDir("faults/" + name);
  const fs::path build(DRAMOR_BINARY_DIR);
  fs::copy_file(build / "dramor-record", File("dramor-record"));
  for (const std::string& file : kShowFiles) {
    if (std::find(left_out.begin(), left_out.end(), file) != left_out.end()) continue;
    EXPECT_TRUE(fs::exists(build / file)) << "the build lays " << file << " beside the programs";
    fs::copy_file(build / file, File(file));
  }
}

ShowFolder::~ShowFolder() {
  std::error_code ignored;
  if (remove_) std::filesystem::remove_all(path_, ignored);
}

testing_support::ProgramResult ShowFolder::Record(const std::vector<std::string>& args,
                                                  const std::vector<std::string>& runner) const {
  std::vector<std::string> all(runner.begin() + (runner.empty() ? 0 : 1), runner.end());
  if (!runner.empty()) all.push_back(File("dramor-record"));
  all.insert(all.end(), {"--trace", File("trace.txt")});
  // The folder has no dramor: the recorder's own file, which carries no
  // picture, is the program (named, so that the recorder need not say so).
  if (std::find(args.begin(), args.end(), "--program") == args.end())
    all.insert(all.end(), {"--program", File("dramor-record")});
  all.insert(all.end(), args.begin(), args.end());
  return testing_support::RunProgram(runner.empty() ? File("dramor-record") : runner[0], all, path_);
}

std::vector<std::string> ShowFolder::TraceEvents() const {
  std::vector<std::string> events;
  for (const std::string& line : testing_support::ReadLines(File("trace.txt"))) {
    const std::string e = EventOf(line);
    if (e.rfind("Frame ", 0) != 0) events.push_back(e);
  }
  return events;
}

}  // namespace faults
