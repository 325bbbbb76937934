// Runs one of the built programs as a user would, for whole-program tests.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct ProgramResult {
  int exit_code = -1;
  std::string out;  // standard output, as bytes
  std::string err;  // standard error
};

// Runs `program` (a path) with `args` in folder `cwd` ("" = the build folder),
// with extra environment entries ("NAME=VALUE"); waits for it to end.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& cwd = "", const std::vector<std::string>& env = {});

// A fresh empty folder under the build folder's test scratch area.
std::string MakeScratchDir(const std::string& name);
std::string ReadFile(const std::string& path);
std::vector<std::string> ReadLines(const std::string& path);

}  // namespace testing_support
