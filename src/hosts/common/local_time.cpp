/*
 * Combines one reading of the real-time clock with localtime_r's hour, minute and second.
 */
#include "hosts/common/local_time.h"

#include <time.h>

#include <ctime>

namespace hostcommon {

int64_t LocalTimeOfDayNs() {
  timespec wall{};
  clock_gettime(CLOCK_REALTIME, &wall);
  std::tm local{};
  localtime_r(&wall.tv_sec, &local);
  // The cast keeps the sum in 64 bits.
  return ((static_cast<int64_t>(local.tm_hour) * 60 + local.tm_min) * 60 + local.tm_sec) * 1000000000 +
         wall.tv_nsec;
}

}  // namespace hostcommon
