// The DOS timer tick as the time of day; the retrace's clock is in host.h.
#pragma once

#include <cstdint>

#include "pc/host.h"

namespace pc {

// The DOS time of day at a number of nanoseconds since midnight. DOS counts
// timer ticks of 65536 / 1193180 s and turns them into hundredths as
// floor(ticks * 5 * 65536 / 59659), so the hundredths move in steps of 5 or 6.
DosTime TimeOfDayAt(int64_t ns_since_midnight);

}  // namespace pc
