/*
 * Builds the exit logo's text and takes trace lines apart into time, event and arguments.
 */
#include "show_output.h"

#include <sstream>

#include "run_program.h"
#include "scenes/exit_logo.h"

namespace testing_support {

std::string LogoText() {
  std::string s;
  for (const auto line : scenes::ExitLogo) s += std::string(line) + "\n";
  return s;
}

// Without a space, npos + 1 wraps to 0 and the whole line comes back.
std::string EventOf(const std::string& line) { return line.substr(line.find(' ') + 1); }

long long TimeOf(const std::string& line) { return std::stoll(line.substr(0, line.find(' '))); }

std::vector<TraceEvent> ReadTrace(const std::string& path) {
  std::vector<TraceEvent> out;
  for (const std::string& text : ReadLines(path)) {
    std::istringstream in(text);
    TraceEvent e;
    in >> e.us >> e.event;
    std::getline(in, e.args);
    // Only the separating space goes; further leading spaces stay part of the arguments.
    if (!e.args.empty() && e.args[0] == ' ') e.args.erase(0, 1);
    out.push_back(e);
  }
  return out;
}

}  // namespace testing_support
