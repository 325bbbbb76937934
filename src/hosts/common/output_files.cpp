#include "hosts/common/output_files.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "os/files.h"

namespace hostcommon {

bool SameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  // The system's file identity (device and inode; on Windows the volume and
  // the file's index, where the C library's st_ino is 0 for every file).
  const auto ia = os::IdentityOf(a), ib = os::IdentityOf(b);
  if (ia && ib) return *ia == *ib;
  namespace fs = std::filesystem;
  std::error_code ea, eb;
  const fs::path ca = fs::weakly_canonical(fs::absolute(os::PathOf(a), ea), ea);
  const fs::path cb = fs::weakly_canonical(fs::absolute(os::PathOf(b), eb), eb);
  return !ea && !eb && ca == cb;
}

bool WrittenInPlace(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

const std::string* OverwrittenInput(const std::string& output, const std::vector<std::string>& inputs) {
  if (WrittenInPlace(output)) return nullptr;
  for (const std::string& input : inputs) {
    if (SameFile(output, input)) return &input;
  }
  return nullptr;
}

mode_t CreationMode(mode_t mode) {
  // umask can only be read by setting it; the programs that call this are
  // single-threaded when they do.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mode & ~mask;
}

}  // namespace hostcommon
