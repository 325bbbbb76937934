/*
 * Drains a descriptor into a string and searches program messages for the wording of a full disk
 * or quota.
 */
#include "processes.h"

#include <unistd.h>

#include <cerrno>

namespace record {

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  // An interrupted read is retried; another error ends the text as end of file does.
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

bool SaysDiskFull(const std::string& messages) {
  return messages.find("No space left on device") != std::string::npos ||
         messages.find("Disk quota exceeded") != std::string::npos;
}

}  // namespace record
