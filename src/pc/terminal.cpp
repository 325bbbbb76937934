// The text screen and messages of a host on a POSIX terminal: write(2) to
// standard output and standard error, no stdio buffer between the show and
// the terminal, so every line is out (or known lost) when its call returns.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "os/console.h"
#include "pc/host.h"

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

// The terminal's width in columns once the screen is cleared (for the exit
// screen), when the terminal tells it; 0 while unknown: lines as they are.
std::size_t cut_at = 0;

// Each line cut after `columns` characters (UTF-8 sequences), its line end
// kept.
std::string CutLines(std::string_view utf8, std::size_t columns) {
  std::string out;
  std::size_t characters = 0;  // begun on this line
  for (const char ch : utf8) {
    // A continuation byte belongs to the character before it.
    const bool continuation = (static_cast<unsigned char>(ch) & 0xC0) == 0x80;
    if (ch == '\n')
      characters = 0;
    else if (!continuation)
      ++characters;
    if (ch == '\n' || characters <= columns) out += ch;
  }
  return out;
}

}  // namespace

bool Write(std::string_view utf8) {
  // A standard output the program was started without is /dev/null now, but
  // the text screen is still one that cannot be written to.
  if (StandardOutputWasClosed()) return false;
  // A terminal narrower than the exit screen's art would wrap each line into
  // pieces; cut, it shows the art's left part intact.
  if (cut_at > 0) return WriteAll(STDOUT_FILENO, CutLines(utf8, cut_at));
  return WriteAll(STDOUT_FILENO, utf8);
}

bool Clear() {
  const os::Console console = os::ConsoleOf(STDOUT_FILENO);
  if (!console.attached) return true;
  if (console.columns > 0) cut_at = static_cast<std::size_t>(console.columns);
  // A terminal without cursor control would show the sequence as text.
  if (!console.cursor_control) return true;
  return WriteAll(STDOUT_FILENO, "\x1b[H\x1b[2J");
}

void Message(std::string_view line) {
  std::string out(line);
  out += '\n';
  // Nothing is left to tell when standard error itself fails.
  WriteAll(STDERR_FILENO, out);
}

}  // namespace pc::terminal
