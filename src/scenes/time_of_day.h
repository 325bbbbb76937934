// The DOS clock read as one number, for beats measured in hundredths.
#pragma once

#include <cstdint>

namespace scenes {

// Hundredths of a second since midnight (0 to 8639999), from the four DOS
// time fields in 32-bit arithmetic.
int32_t TimeOfDay();

}  // namespace scenes
