// The wall clock's local time of day, as a real-time host gives it to the
// show's start (host::StartTimeOfDay).
#pragma once

#include <cstdint>

namespace hostcommon {

// Now, in nanoseconds since local midnight.
int64_t LocalTimeOfDayNs();

}  // namespace hostcommon
