#include "show_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "show/exit_logo.h"

namespace faults {

const std::vector<std::string> kShowFiles = {"fnt.dat",   "i01.das",    "g01.das",   "pic.dat",
                                             "intro.GDM", "resten.GDM", "blaha.GDM", "SB2x.MSE",
                                             "gus.mse",   "sb16.mse",   "sbpro.mse", "sb1x.mse"};

ShowFolder::ShowFolder(const std::string& name, const std::vector<std::string>& left_out)
    : path_(testing_support::MakeScratchDir("faults/" + name)) {
  namespace fs = std::filesystem;
  const fs::path build(DRAMOR_BINARY_DIR);
  fs::copy_file(build / "dramor-record", File("dramor-record"));
  for (const std::string& file : kShowFiles) {
    if (std::find(left_out.begin(), left_out.end(), file) != left_out.end()) continue;
    EXPECT_TRUE(fs::exists(build / file)) << "the build lays " << file << " beside the programs";
    fs::copy_file(build / file, File(file));
  }
}

testing_support::ProgramResult ShowFolder::Record(const std::vector<std::string>& args,
                                                  const std::vector<std::string>& runner) const {
  std::vector<std::string> all(runner.begin() + (runner.empty() ? 0 : 1), runner.end());
  if (!runner.empty()) all.push_back(File("dramor-record"));
  all.insert(all.end(), {"--trace", File("trace.txt")});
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

std::string LogoText() {
  std::string s;
  for (const auto line : show::ExitLogo) s += std::string(line) + "\n";
  return s;
}

std::string EventOf(const std::string& line) { return line.substr(line.find(' ') + 1); }

long long TimeOf(const std::string& line) { return std::stoll(line.substr(0, line.find(' '))); }

}  // namespace faults
