// The show from start to end: start-up, the four scenes, the exit screen.
#pragma once

namespace show {

// The whole program; returns at its normal end (exit code 0).
void Main();

}  // namespace show
