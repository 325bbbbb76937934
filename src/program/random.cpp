/*
 * Steps a 32-bit linear congruential generator and scales its state to the range asked for.
 */
#include "program/random.h"

#include <string>

#include "pc/pc.h"

namespace show {

uint32_t RandSeed = 0;

void Randomize() {
  const pc::DosTime t = pc::GetTime();
  RandSeed = static_cast<uint32_t>(t.hour * 256 + t.minute) |
             (static_cast<uint32_t>(t.second * 256 + t.hundredths) << 16);
  pc::Trace("Seed " + std::to_string(RandSeed));
}

uint16_t Random(uint16_t n) {
  RandSeed = RandSeed * 134775813u + 1u;
  // The high bits decide: for n = 3, state 0x80000000 gives 1; n = 0 gives 0.
  return static_cast<uint16_t>((static_cast<uint64_t>(RandSeed) * n) >> 32);
}

}  // namespace show
