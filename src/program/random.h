// The run-time library's pseudo-random generator: one 32-bit state for the
// whole program, seeded from the time of day.
#pragma once

#include <cstdint>

namespace show {

extern uint32_t RandSeed;

// Low 16 bits: hour * 256 + minute; high 16 bits: second * 256 + hundredths.
void Randomize();
// A whole number from 0 to n - 1.
uint16_t Random(uint16_t n);

}  // namespace show
