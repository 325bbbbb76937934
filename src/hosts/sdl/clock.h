// The SDL host's clocks: the show's time runs on CLOCK_MONOTONIC from the
// program's start; the time of day is the local time at that start.
#pragma once

#include <cstdint>

namespace sdlhost {

// Fixes time 0 and the time of day at it. Called first thing in main.
void StartClock();
// A key went down: wakes the show's thread if it sleeps in WaitUntilOrKey.
// Safe from any thread.
void WakeForKey();

}  // namespace sdlhost
