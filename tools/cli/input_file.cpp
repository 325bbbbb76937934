/*
 * Reads a whole file into memory within a size bound. The name is checked first, then opened, then
 * the open descriptor is checked again, and blocks are gathered until the end of the file, a read
 * error or the bound.
 */
#include "input_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "os/files.h"

namespace cli {
namespace {

std::string Kind(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return "it is a folder";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "it is a device";
  return "";
}

}  // namespace

std::string ReadInput(const std::string& path, std::size_t max_bytes, std::vector<uint8_t>& bytes) {
  bytes.clear();
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (std::string kind = Kind(st); !kind.empty()) return kind;
  const int fd = os::OpenForReading(path, /*wait_for_writer=*/true);
  if (fd < 0) return std::strerror(errno);
  // The name may have changed between the two looks.
  if (::fstat(fd, &st) != 0 || !Kind(st).empty()) {
    ::close(fd);
    return Kind(st).empty() ? std::strerror(errno) : Kind(st);
  }
  std::string problem;
  uint8_t block[65536];
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    // A signal may interrupt the read before any byte has come; it is then tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      problem = std::strerror(errno);
      break;
    }
    if (n == 0) break;
    // Tested before the block is kept, so bytes never grows past max_bytes; exactly max_bytes
    // still passes.
    if (bytes.size() + static_cast<std::size_t>(n) > max_bytes) {
      problem = "it is larger than " + std::to_string(max_bytes) + " bytes";
      break;
    }
    bytes.insert(bytes.end(), block, block + n);
  }
  ::close(fd);
  // A failed read hands back no partial data.
  if (!problem.empty()) bytes.clear();
  return problem;
}

}  // namespace cli
