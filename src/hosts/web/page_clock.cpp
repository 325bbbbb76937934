#include "hosts/web/page_clock.h"

namespace webhost {

void PageClock::Start(double now_ms) {
  start_ms_ = now_ms;
  paused_total_ms_ = 0;
  // A pause asked for before the start (a tab opened in the background)
  // holds the clock at 0.
  paused_since_ms_ = now_ms;
}

int64_t PageClock::Now(double now_ms) const {
  const double at = Paused() ? paused_since_ms_ : now_ms;
  const double ms = at - start_ms_ - paused_total_ms_;
  return ms <= 0 ? 0 : static_cast<int64_t>(ms * 1e6);
}

bool PageClock::SetPaused(Reason reason, bool on, double now_ms) {
  const bool was = Paused();
  reasons_ = on ? (reasons_ | reason) : (reasons_ & ~static_cast<unsigned>(reason));
  if (!was && Paused()) paused_since_ms_ = now_ms;
  if (was && !Paused()) paused_total_ms_ += now_ms - paused_since_ms_;
  return Paused();
}

}  // namespace webhost
