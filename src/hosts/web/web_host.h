// What the browser host's files share: the clock, the settings the page
// gives before the show starts, and the wakes of a sleeping show.
#pragma once

#include <cstdint>

#include "hosts/web/page_clock.h"

namespace webhost {

// Fixes the show's time 0 (now) and the time of day at it: the local time,
// or time_of_day_ns when it is 0 or more (the page's start= setting, which
// gives the recorder's --start so that a test can compare the two).
void StartClock(int64_t time_of_day_ns);
PageClock& TheClock();

// Whether the page asked for the event trace (its trace setting); without
// it no line is kept.
bool TraceKept();

// A key went down: a show asleep in a wait for keys wakes now.
void KeyCame();
// The clock goes on after a pause: a show asleep in a wait wakes now.
void Resumed();

// How many retraces passed and how many were skipped because the show woke
// too late for them, for the page's checks.
struct RetraceCounts {
  uint32_t seen = 0;
  uint32_t skipped = 0;
};
RetraceCounts Counts();

}  // namespace webhost
