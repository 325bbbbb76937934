#include "processes.h"

#include <unistd.h>

#include <cerrno>

namespace record {

bool WriteAll(int fd, const void* data, std::size_t left) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

bool SaysDiskFull(const std::string& messages) {
  return messages.find("No space left on device") != std::string::npos ||
         messages.find("Disk quota exceeded") != std::string::npos;
}

}  // namespace record
