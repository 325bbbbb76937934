#include "hosts/common/trace_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "hosts/common/messages.h"
#include "hosts/common/output_files.h"
#include "os/files.h"

namespace hostcommon {

// Message writes out the control bytes of the name.
void TraceFile::Refuse(const std::string& why) {
  Message("DRAMOR_TRACE=\"" + path_ + "\" " + why + "; no trace is kept");
}

void TraceFile::Open(const char* path, const std::vector<std::string>& inputs) {
  if (path == nullptr || *path == '\0') return;
  path_ = path;
  if (const std::string* input = OverwrittenInput(path_, inputs)) {
    Refuse("is " + *input + ", a file the show reads");
    return;
  }
  // A pipe without a reader fails (ENXIO) instead of holding the start, and
  // a Ctrl+C, until one comes. Binary: the recorder's bytes on every system.
  const int fd = os::OpenForWriting(path, os::Create::kTruncate, 0666, /*wait_for_reader=*/false);
  if (fd < 0) {
    Refuse(errno == ENXIO ? std::string("is a pipe that no program reads")
                          : std::string("cannot be written (") + std::strerror(errno) + ")");
    return;
  }
  // Once open, a reader that is slow holds the show as a slow terminal
  // would, rather than losing lines (the descriptor blocks again).
  fd_ = fd;
}

void TraceFile::Line(std::string_view line) {
  if (fd_ < 0) return;
  buffer_.assign(line);
  buffer_ += '\n';
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : EIO;
      ::close(fd_);
      fd_ = -1;
      Message("DRAMOR_TRACE=\"" + path_ + "\" cannot be written (" + std::strerror(error) + "); " +
              (written_ ? "the trace ends here" : "no trace is kept"));
      return;
    }
    done += static_cast<std::size_t>(n);
  }
  written_ = true;
}

}  // namespace hostcommon
