// The show from start to end: start-up, the four scenes, the exit screen.
#pragma once

#include <cstdint>

namespace show {

// The text mode in effect at start, given back by the exit screen.
extern uint16_t StartupTextMode;

// The whole program; returns at its normal end (exit code 0).
void Main();
// Waits ms milliseconds in 1 ms steps; an Esc read in a step ends the show.
void WaitOrAbort(int16_t ms);
// Switches to mode 13h, clears the three pages and sets the title palette.
void StartGraphics();
// Leaves graphics and prints the exit logo.
void ExitToText();

}  // namespace show
