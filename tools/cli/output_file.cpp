#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hosts/common/output_files.h"

namespace cli {
namespace {

// All of bytes to fd; false with errno set when a write fails.
bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string WriteOutput(const std::string& path, const std::vector<uint8_t>& bytes, mode_t mode,
                        const std::vector<std::string>& inputs) {
  if (path == "-") {
    std::fflush(stdout);
    return WriteAll(STDOUT_FILENO, bytes) ? "" : std::strerror(errno);
  }
  if (const std::string* input = hostcommon::OverwrittenInput(path, inputs))
    return "it is the input " + *input;
  // Only a regular file is replaced. Anything else that has the name (a
  // device such as /dev/null, a FIFO, /dev/stdout, a folder) is written in
  // place and never renamed over or removed.
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    const bool written = WriteAll(fd, bytes);
    const int error = errno;
    if (::close(fd) != 0 && written) return std::strerror(errno);
    return written ? "" : std::strerror(error);
  }
  // A link to a regular file stays a link: the file it names is replaced.
  std::string target = path;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
      target = resolved;
      std::free(resolved);
    }
  }
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temp = folder + "." + name + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return std::strerror(errno);
  const bool written =
      WriteAll(fd, bytes) && ::fchmod(fd, hostcommon::CreationMode(mode)) == 0 && ::fsync(fd) == 0;
  const int error = errno;
  if (::close(fd) != 0 || !written || std::rename(temp.c_str(), target.c_str()) != 0) {
    const int reason = written ? errno : error;
    ::unlink(temp.c_str());
    return std::strerror(reason);
  }
  return "";
}

}  // namespace cli
