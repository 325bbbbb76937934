/*
 * Turns nanosecond counts into retrace numbers and DOS clock readings using integer arithmetic
 * alone.
 */
#include "pc/timing.h"

namespace pc {

uint64_t NextRetrace(int64_t t) {
  if (t < 0) return 0;
  // The division only estimates n; the loop then steps to the first retrace strictly after t.
  uint64_t n = static_cast<uint64_t>(static_cast<__int128>(t) * kRetraceDenominator / kRetraceNumerator);
  while (RetraceTime(n) <= t) ++n;
  return n;
}

DosTime TimeOfDayAt(int64_t ns_since_midnight) {
  constexpr int64_t kNsPerDay = 86400LL * 1000000000;
  constexpr int64_t kTicksPerDay = 0x1800B0;  // the BIOS rolls its count over here
  int64_t ns = ns_since_midnight % kNsPerDay;
  if (ns < 0) ns += kNsPerDay;
  int64_t ticks = static_cast<int64_t>(static_cast<__int128>(ns) * 1193180 / (65536LL * 1000000000));
  // The day's last two milliseconds or so reach tick 1573040, which wraps to 0, midnight.
  ticks %= kTicksPerDay;
  int64_t hundredths = ticks * 5 * 65536 / 59659;
  DosTime time;
  time.hour = static_cast<uint8_t>(hundredths / 360000);
  time.minute = static_cast<uint8_t>(hundredths / 6000 % 60);
  time.second = static_cast<uint8_t>(hundredths / 100 % 60);
  time.hundredths = static_cast<uint8_t>(hundredths % 100);
  return time;
}

}  // namespace pc
