/*
 * Decides from environment variables and the kind of standard output where the show plays, and can
 * replace the process with the terminal host. The checks run in order of strength:
 * DRAMOR_TERMINAL, then a named display, then a usable terminal. A variable set to an empty string
 * counts as unset throughout.
 */
#include "hosts/common/terminal_choice.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "pc/host.h"

namespace hostcommon {
namespace {

bool Set(char* (*getenv)(const char*), const char* name) {
  const char* v = getenv(name);
  return v != nullptr && *v != '\0';
}

constexpr const char* kTerminalHost = "dramor-terminal";

}  // namespace

Place ChoosePlace(char* (*getenv)(const char*), bool output_is_terminal,
                  std::vector<std::string>& complaints) {
  if (const char* v = getenv("DRAMOR_TERMINAL"); v != nullptr && *v != '\0') {
    const std::string_view value(v);
    if (value == "1") return Place::kTerminal;
    if (value == "0") return Place::kWindow;
    complaints.push_back("DRAMOR_TERMINAL=\"" + std::string(value) +
                         "\" is neither 1 nor 0; the show plays in a window where there is a display");
  }
  if (Set(getenv, "DISPLAY") || Set(getenv, "WAYLAND_DISPLAY") || Set(getenv, "SDL_VIDEODRIVER"))
    return Place::kWindow;
  const char* term = getenv("TERM");
  // Neither a display nor a usable terminal: the answer is still the window.
  if (!output_is_terminal || term == nullptr || *term == '\0' || std::string_view(term) == "dumb")
    return Place::kWindow;
  return Place::kTerminalNoDisplay;
}

std::string NoDisplayLine() {
  return "dramor: no display: the show plays in the terminal (a desktop or ssh -X gives it a window)";
}

void HandOverToTerminal(char** argv, std::string& error) {
  const std::string self = pc::ExecutablePath();
  const std::size_t slash = self.rfind('/');
  if (slash == std::string::npos) {
    error = "cannot tell where dramor is";
    return;
  }
  // The substring keeps its slash: /opt/x/dramor gives /opt/x/dramor-terminal.
  const std::string path = self.substr(0, slash + 1) + kTerminalHost;
  ::execv(path.c_str(), argv);
  // Reached only after a failed execv, so errno holds its reason.
  error = path + ": " + std::strerror(errno);
}

}  // namespace hostcommon
