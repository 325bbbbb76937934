// CLOCK_MONOTONIC in nanoseconds, the clock by which every thread of the SDL
// host paces itself (the show's, the presenting one, the audio callback).
#pragma once

#include <time.h>

#include <cstdint>

namespace hostcommon {

constexpr int64_t kNsPerSecond = 1000000000;

int64_t MonotonicNs();
timespec ToTimespec(int64_t ns);

// Sleeps until fd is readable (true) or CLOCK_MONOTONIC reaches deadline
// (false). ppoll's timeout is relative, and a relative sleep never ends
// early, so the deadline is never passed too soon.
bool PollUntil(int fd, int64_t deadline);

}  // namespace hostcommon
