// The browser host's own settings, given by the page before the show starts.
#pragma once

#include <cstdint>

namespace webhost {

// Fixes the show's time 0 (now) and the time of day at it: the local time,
// or time_of_day_ns when it is 0 or more (the page's start= setting, which
// gives the recorder's --start so that a test can compare the two).
void StartClock(int64_t time_of_day_ns);

// Whether the page asked for the event trace (its trace setting); without
// it no line is kept.
bool TraceKept();

}  // namespace webhost
