// The terminal host's start: time 0, the time of day at it, the trace file.
#pragma once

namespace termhost {

// Called first thing in main, before the show's thread starts.
void StartClock();

}  // namespace termhost
