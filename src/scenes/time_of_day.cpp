/*
 * Folds the clock's four fields into one count that restarts at 0 at midnight.
 */
#include "scenes/time_of_day.h"

#include "pc/pc.h"

namespace scenes {

int32_t TimeOfDay() {
  const pc::DosTime t = pc::GetTime();
  return int32_t{t.hour} * 360000 + int32_t{t.minute} * 6000 + int32_t{t.second} * 100 +
         int32_t{t.hundredths};
}

}  // namespace scenes
