// What the show prints and traces, in the form the tests compare.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// The exit logo as the show prints it when standard output is not a terminal
// (no clear sequence before it).
std::string LogoText();
// The event of a trace line ("MICROSECONDS EVENT ARGS"), without its time stamp.
std::string EventOf(const std::string& line);
// Its time stamp in microseconds.
long long TimeOf(const std::string& line);

// A trace line taken apart: "MICROSECONDS EVENT ARGS...".
struct TraceEvent {
  int64_t us = 0;
  std::string event, args;
};
// Every line of a trace file, in order.
std::vector<TraceEvent> ReadTrace(const std::string& path);

}  // namespace testing_support
