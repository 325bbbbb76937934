#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace testing_support {
namespace {

// ctest runs each test of a program as a process of its own, side by side:
// the running test's name, or outside a test (a suite's set-up, shared by
// the tests of that suite) the process's id, keeps their folders apart.
std::string UniqueName(const std::string& name) {
  std::string unique = name;
  if (const auto* info = testing::UnitTest::GetInstance()->current_test_info())
    unique.append("_").append(info->test_suite_name()).append("_").append(info->name());
  else
    unique.append("_").append(std::to_string(getpid()));
  for (char& c : unique)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return unique;
}

}  // namespace

std::string MakeScratchDir(const std::string& name) {
  const std::filesystem::path dir =
      std::filesystem::path(DRAMOR_BINARY_DIR) / "test-scratch" / UniqueName(name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

ScratchFolder::ScratchFolder(const std::string& name)
    : path_(MakeScratchDir(name)), previous_(std::filesystem::current_path().string()) {
  std::filesystem::current_path(path_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  if (!info || !info->result()->Failed()) std::filesystem::remove_all(path_, ignored);
}

void ScratchFolder::Write(const std::string& file, const std::string& bytes) const {
  std::ofstream(*this / file, std::ios::binary) << bytes;
}

}  // namespace testing_support
