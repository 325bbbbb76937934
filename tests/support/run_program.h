// Runs one of the built programs as a user would, for whole-program tests.
#pragma once

#include <string>
#include <vector>

// The folders the programs run in (MakeScratchDir).
#include "scratch_folder.h"

namespace testing_support {

struct ProgramResult {
  int exit_code = -1;
  std::string out;  // standard output, as bytes
  std::string err;  // standard error
};

// The argument and environment vectors of a program to spawn: the current
// environment with `changes` applied ("NAME=VALUE" sets NAME, a bare "NAME"
// removes it).
class SpawnVectors {
 public:
  SpawnVectors(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& changes);
  char* const* argv() { return argv_.data(); }
  char* const* envp() { return envp_.data(); }

 private:
  std::vector<std::string> arg_strings_, env_strings_;
  std::vector<char*> argv_, envp_;
};

// Where a program's standard output goes: a pipe read into `out`, or one of
// the outputs that cannot be written to.
enum class StandardOutput {
  kCaptured,
  kFullDisk,    // /dev/full: every write fails with ENOSPC
  kClosed,      // no file at descriptor 1
  kReaderGone,  // a pipe whose reading end is closed, as in `program | true`
};

// Runs `program` (a path) with `args` in folder `cwd` ("" = the build folder),
// with the environment changed as SpawnVectors says; waits for it to end.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& cwd = "", const std::vector<std::string>& env = {},
                         StandardOutput out = StandardOutput::kCaptured);

std::string ReadFile(const std::string& path);
std::vector<std::string> ReadLines(const std::string& path);

}  // namespace testing_support
