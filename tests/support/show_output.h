// What the show prints and traces, in the form the tests compare.
#pragma once

#include <string>

namespace testing_support {

// The exit logo as the show prints it when standard output is not a terminal
// (no clear sequence before it).
std::string LogoText();
// The event of a trace line ("MICROSECONDS EVENT ARGS"), without its time stamp.
std::string EventOf(const std::string& line);
// Its time stamp in microseconds.
long long TimeOf(const std::string& line);

}  // namespace testing_support
