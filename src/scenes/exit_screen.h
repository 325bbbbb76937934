// The frame around the scenes: the graphics mode they start in, the
// Esc-aware wait they hold in, and the exit screen every ending goes through.
#pragma once

#include <cstdint>

namespace scenes {

// The text mode in effect at start, given back by the exit screen.
extern uint16_t StartupTextMode;

// Waits ms milliseconds in 1 ms steps; an Esc read in a step ends the show.
void WaitOrAbort(int16_t ms);
// Switches to mode 13h, clears the three pages and sets the title palette.
void StartGraphics();
// Leaves graphics and prints the exit logo.
void ExitToText();

}  // namespace scenes
