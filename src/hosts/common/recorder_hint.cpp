#include "hosts/common/recorder_hint.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace hostcommon {
namespace {

namespace fs = std::filesystem;
constexpr const char* kRecorder = "dramor-record";

bool Runnable(const fs::path& file) {
  std::error_code ec;
  return fs::is_regular_file(file, ec) && ::access(file.c_str(), X_OK) == 0;
}

// The file that running `dramor-record` from a shell would start; empty for none.
fs::path FoundOnPath(const std::string& path) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = path.find(':', start);
    const std::string dir =
        path.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    // An empty entry is the current folder, as the shell reads it.
    const fs::path candidate = fs::path(dir.empty() ? "." : dir) / kRecorder;
    if (Runnable(candidate)) return candidate;
    if (colon == std::string::npos) return {};
    start = colon + 1;
  }
}

bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec);
}

}  // namespace

std::string RecorderCommand(const std::string& program_dir, const std::string& cwd, const std::string& path) {
  const fs::path beside = fs::path(program_dir) / kRecorder;
  const fs::path on_path = FoundOnPath(path);
  if (!Runnable(beside) || (!on_path.empty() && SameFile(on_path, beside))) return kRecorder;
  const fs::path relative = beside.lexically_relative(cwd);
  if (!relative.empty() && *relative.begin() != "..") {
    // "./" so that the shell does not look it up on the PATH.
    const std::string r = relative.string();
    return r.find('/') == std::string::npos ? "./" + r : r;
  }
  return beside.string();
}

std::string RecorderCommand() {
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  const fs::path cwd = fs::current_path(ec);
  const char* path = std::getenv("PATH");
  if (program.empty() || cwd.empty()) return kRecorder;
  return RecorderCommand(program.parent_path().string(), cwd.string(), path ? path : "");
}

}  // namespace hostcommon
