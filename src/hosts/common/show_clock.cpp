#include "hosts/common/show_clock.h"

#include <chrono>

#include "hosts/common/monotonic.h"

namespace hostcommon {
namespace {

static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

}  // namespace

void ShowClock::Start() {
  std::lock_guard lock(mutex_);
  start_ = MonotonicNs();
  paused_total_ = 0;
  paused_since_ = -1;
}

int64_t ShowClock::Now() const {
  std::lock_guard lock(mutex_);
  const int64_t at = paused_since_ >= 0 ? paused_since_ : MonotonicNs();
  return at - start_ - paused_total_;
}

bool ShowClock::WaitUntil(int64_t t, os::Event* wake) {
  for (;;) {
    int64_t deadline = 0;
    uint64_t pauses = 0;
    bool resumed = false;
    {
      std::unique_lock lock(mutex_);
      while (paused_since_ >= 0) {
        if (resume_requested_.exchange(false)) {
          SetPaused(false);
          resumed = true;
          break;
        }
        resumed_.wait_for(lock, std::chrono::milliseconds(100));
      }
      // An absolute deadline: a wake-up that comes late does not shift the next.
      deadline = start_ + paused_total_ + t;
      pauses = pauses_;
    }
    if (resumed && listener_) listener_(false);
    if (wake != nullptr) {
      if (wake->WaitUntil(deadline)) return true;
    } else if (MonotonicNs() < deadline) {
      // A deadline already passed (the wait that ends a retrace just
      // passed, at every retrace) costs a clock read, not a system call:
      // the kernel's sleep costs microseconds even when it returns at once.
      os::SleepUntil(deadline);
    }
    std::lock_guard lock(mutex_);
    // A pause that began while it slept holds the show here too.
    if (paused_since_ < 0 && pauses_ == pauses) return false;
  }
}

void ShowClock::SetPaused(bool paused) {
  if (paused == (paused_since_ >= 0)) return;
  const int64_t now = MonotonicNs();
  if (paused) {
    paused_since_ = now;
    ++pauses_;
  } else {
    paused_total_ += now - paused_since_;
    paused_since_ = -1;
    resumed_.notify_all();
  }
}

bool ShowClock::TogglePause() {
  bool paused = false;
  {
    std::lock_guard lock(mutex_);
    SetPaused(paused_since_ < 0);
    paused = paused_since_ >= 0;
  }
  if (listener_) listener_(paused);
  return paused;
}

void ShowClock::Resume() {
  bool was = false;
  {
    std::lock_guard lock(mutex_);
    was = paused_since_ >= 0;
    SetPaused(false);
  }
  if (was && listener_) listener_(false);
}

bool ShowClock::Paused() const {
  std::lock_guard lock(mutex_);
  return paused_since_ >= 0;
}

namespace {
// Made before main, not at a first call: a signal handler may be that call.
ShowClock the_clock;
}  // namespace

ShowClock& TheShowClock() { return the_clock; }

}  // namespace hostcommon
