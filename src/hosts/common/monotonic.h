// The monotonic clock in nanoseconds by which every thread of the SDL host
// paces itself (the show's, the presenting one, the audio callback).
#pragma once

#include "os/wait.h"

namespace hostcommon {

using os::kNsPerSecond;
using os::MonotonicNs;
// Until `fd` is readable (true) or the deadline (false).
inline bool PollUntil(int fd, int64_t deadline) { return os::WaitReadable(fd, deadline); }

}  // namespace hostcommon
