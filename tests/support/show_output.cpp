#include "show_output.h"

#include "show/exit_logo.h"

namespace testing_support {

std::string LogoText() {
  std::string s;
  for (const auto line : show::ExitLogo) s += std::string(line) + "\n";
  return s;
}

std::string EventOf(const std::string& line) { return line.substr(line.find(' ') + 1); }

long long TimeOf(const std::string& line) { return std::stoll(line.substr(0, line.find(' '))); }

}  // namespace testing_support
