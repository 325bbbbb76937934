// The text screen and messages of a host on a POSIX terminal: write(2) to
// standard output and standard error, no stdio buffer between the show and
// the terminal, so every line is out (or known lost) when its call returns.
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/host.h"

namespace pc::terminal {
namespace {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

bool Write(std::string_view utf8) { return WriteAll(STDOUT_FILENO, utf8); }

bool Clear() { return !::isatty(STDOUT_FILENO) || WriteAll(STDOUT_FILENO, "\x1b[H\x1b[2J"); }

void Message(std::string_view line) {
  std::string out(line);
  out += '\n';
  // Nothing is left to tell when standard error itself fails.
  WriteAll(STDERR_FILENO, out);
}

}  // namespace pc::terminal
