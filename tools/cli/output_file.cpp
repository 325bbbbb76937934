#include "output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "hosts/common/output_files.h"
#include "os/files.h"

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
    os::SetBinary(STDOUT_FILENO);
    return WriteAll(STDOUT_FILENO, bytes) ? "" : std::strerror(errno);
  }
  if (const std::string* input = hostcommon::OverwrittenInput(path, inputs))
    return "it is the input " + *input;
  // Only a regular file is replaced. Anything else that has the name (a
  // device such as /dev/null, a FIFO, /dev/stdout, a folder) is written in
  // place and never renamed over or removed.
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    const int fd = os::OpenForWriting(path, os::Create::kNo);
    if (fd < 0) return std::strerror(errno);
    const bool written = WriteAll(fd, bytes);
    const int error = errno;
    if (::close(fd) != 0 && written) return std::strerror(errno);
    return written ? "" : std::strerror(error);
  }
  // A link to a regular file stays a link: the file it names is replaced.
  const std::string target = os::ReplacedFile(path);
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temp = folder + "." + name + ".XXXXXX";
  const int fd = os::CreateUnique(temp, 0, hostcommon::CreationMode(mode));
  if (fd < 0) return std::strerror(errno);
  const bool written = WriteAll(fd, bytes) && os::Sync(fd);
  const int error = errno;
  if (::close(fd) != 0 || !written || !os::Replace(temp, target)) {
    const int reason = written ? errno : error;
    ::unlink(temp.c_str());
    return std::strerror(reason);
  }
  return "";
}

}  // namespace cli
