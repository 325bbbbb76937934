#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "os/console.h"

namespace os {

Console ConsoleOf(int fd) {
  Console console;
  if (!::isatty(fd)) return console;
  console.attached = true;
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0) console.columns = size.ws_col;
  // A terminal without cursor control (TERM=dumb, or none named) would show
  // the sequence as text.
  const char* term = std::getenv("TERM");
  console.cursor_control = term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
  return console;
}

// A terminal outlives the program that runs in it.
bool ConsoleIsOwn() { return false; }

void WaitForKeyOnOwnConsole(const char*) {}

}  // namespace os
