#include "hosts/common/frame_pacer.h"

#include <algorithm>

#include "hosts/common/monotonic.h"

namespace hostcommon {

int64_t FramePacer::PeriodOf(int refresh_hz) { return kNsPerSecond / std::max(refresh_hz, 1); }

FramePacer::Step FramePacer::Woken(int64_t now, bool fresh, bool repaint, bool asked, bool now_please) {
  // The deadline of a look unasked, not of a frame held back.
  const bool looking = deadline_ >= 0 && !waiting_;
  if (looking && !asked) every_frame_ = fresh;
  waiting_ |= fresh || repaint;
  Step step;
  if (waiting_ && (now >= next_ || now_please)) {
    step.present = true;
    waiting_ = false;
    next_ = now + period_;
    step.deadline = every_frame_ && !now_please ? next_ : -1;
  } else if (waiting_) {
    // Woken by the show before the frame's time: it runs faster than the
    // display.
    if (fresh && deadline_ < 0) every_frame_ = true;
    step.deadline = next_;
  }
  deadline_ = step.deadline;
  return step;
}

}  // namespace hostcommon
