// The PC's two clocks: the VGA retrace and the DOS timer tick.
#pragma once

#include <cstdint>

#include "pc/pc.h"

namespace pc {

// Mode 13h scans 449 lines of 800 dots at 25.175 MHz: 70.086 retraces a
// second. Retrace n begins at n * 359200 / 25175000 s = n * 14368000000 / 1007 ns.
inline constexpr int64_t kRetraceNumerator = 14368000000;
inline constexpr int64_t kRetraceDenominator = 1007;

inline int64_t RetraceTime(uint64_t n) {
  return static_cast<int64_t>(static_cast<__int128>(n) * kRetraceNumerator / kRetraceDenominator);
}
// The first retrace that begins strictly after time t.
uint64_t NextRetrace(int64_t t);

// The DOS time of day at a number of nanoseconds since midnight. DOS counts
// timer ticks of 65536 / 1193180 s and turns them into hundredths as
// floor(ticks * 5 * 65536 / 59659), so the hundredths move in steps of 5 or 6.
DosTime TimeOfDayAt(int64_t ns_since_midnight);

}  // namespace pc
