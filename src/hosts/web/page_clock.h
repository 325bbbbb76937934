// The show's clock on the page: the page's performance.now() from the show's
// start, less the time spent paused (Pause, or a hidden tab, where the
// browser would wake the show only once a second). While paused it stands
// still, so that the whole machine (show, retrace, music, the DOS clock)
// stops and goes on exactly where it was. Times in, ns out; no browser call,
// so that it is tested natively.
#pragma once

#include <cstdint>

namespace webhost {

class PageClock {
 public:
  // Time 0 is now_ms.
  void Start(double now_ms);
  // The show's time at now_ms, in nanoseconds; stands still while paused.
  int64_t Now(double now_ms) const;
  // Pauses for a reason (each reason is on or off on its own; the clock
  // runs when none is on); returns whether it is paused now.
  enum Reason : unsigned { kUser = 1, kHidden = 2 };
  bool SetPaused(Reason reason, bool on, double now_ms);
  bool Paused() const { return reasons_ != 0; }
  bool PausedFor(Reason reason) const { return (reasons_ & reason) != 0; }

 private:
  double start_ms_ = 0;
  double paused_total_ms_ = 0;
  double paused_since_ms_ = 0;
  unsigned reasons_ = 0;
};

}  // namespace webhost
