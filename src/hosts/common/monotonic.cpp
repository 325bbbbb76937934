/*
 * Reads CLOCK_MONOTONIC as a single nanosecond count and polls a descriptor against an absolute
 * deadline on that clock.
 */
#include "hosts/common/monotonic.h"

#include <poll.h>

namespace hostcommon {

int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * kNsPerSecond + now.tv_nsec;
}

timespec ToTimespec(int64_t ns) {
  return timespec{static_cast<time_t>(ns / kNsPerSecond), static_cast<long>(ns % kNsPerSecond)};
}

bool PollUntil(int fd, int64_t deadline) {
  // The time left is computed afresh each pass, so a ppoll interrupted by a signal does not
  // lengthen the wait.
  for (int64_t left; (left = deadline - MonotonicNs()) > 0;) {
    pollfd wait{fd, POLLIN, 0};
    const timespec d = ToTimespec(left);
    if (ppoll(&wait, 1, &d, nullptr) > 0) return true;
  }
  return false;
}

}  // namespace hostcommon
