/*
 * Works out a command that starts the recorder from the current folder and builds the hint around
 * it. The overloads that take folders and a PATH do the work; the shorter ones collect those
 * values through RunningPlaces and pass them on.
 */
#include "hosts/common/recorder_hint.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "os/files.h"
#include "os/process.h"

namespace hostcommon {
namespace {

namespace fs = std::filesystem;
constexpr const char* kRecorder = "dramor-record";

bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  // With ec given, a file that cannot be examined yields false instead of an exception.
  return fs::equivalent(a, b, ec);
}

}  // namespace

std::string RecorderCommand(const std::string& program_dir, const std::string& cwd, const std::string& path) {
  const fs::path beside = os::PathOf(program_dir) / os::ProgramFileName(kRecorder);
  const fs::path on_path = os::PathOf(os::FindOnPath(kRecorder, path));
  // Past this line the recorder beside the program is runnable, but the bare name would find
  // another one or none, so a path is needed.
  if (!os::Runnable(os::Utf8Of(beside)) || (!on_path.empty() && SameFile(on_path, beside))) return kRecorder;
  // Compares the text of the paths only: /a/build/dramor-record seen from /a is
  // build/dramor-record, while from /b it starts with ".." and the full path is used.
  const fs::path relative = beside.lexically_relative(os::PathOf(cwd));
  if (!relative.empty() && *relative.begin() != "..") {
    // "./" so that the shell does not look it up on the PATH.
    const std::string r = os::Utf8Of(relative);
    return r.find('/') == std::string::npos ? "./" + r : r;
  }
  return os::Utf8Of(beside);
}

namespace {

// The running program's folder, the current folder and $PATH; false when
// the system does not tell the first two.
bool RunningPlaces(std::string& program_dir, std::string& cwd, std::string& path) {
  std::error_code ec;
  const fs::path program = os::PathOf(os::ProgramPath());
  const fs::path current = fs::current_path(ec);
  const char* p = std::getenv("PATH");
  // Set before the early return, because RecorderHint still searches it for ffmpeg when the
  // folders are unknown.
  path = p ? p : "";
  if (program.empty() || current.empty()) return false;
  program_dir = os::Utf8Of(program.parent_path());
  cwd = os::Utf8Of(current);
  return true;
}

}  // namespace

std::string RecorderCommand() {
  std::string program_dir, cwd, path;
  return RunningPlaces(program_dir, cwd, path) ? RecorderCommand(program_dir, cwd, path) : kRecorder;
}

std::string RecorderHint(const std::string& program_dir, const std::string& cwd, const std::string& path,
                         const std::string& words) {
  return "record the show instead: " + RecorderCommand(program_dir, cwd, path) + " --video FILE " + words +
         (os::FindOnPath("ffmpeg", path).empty() ? " (the video needs ffmpeg)" : "");
}

std::string RecorderHint(const std::string& words) {
  std::string program_dir, cwd, path;
  // With no runnable recorder in this folder, RecorderCommand falls back to the bare name.
  if (!RunningPlaces(program_dir, cwd, path)) program_dir = cwd = "/nonexistent";
  return RecorderHint(program_dir, cwd, path, words);
}

}  // namespace hostcommon
