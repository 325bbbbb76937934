#include "platform/sdl/show_clock.h"

#include <poll.h>
#include <time.h>

#include <cerrno>
#include <chrono>

namespace sdlhost {
namespace {

constexpr int64_t kNsPerSecond = 1000000000;
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

timespec ToTimespec(int64_t ns) {
  return timespec{static_cast<time_t>(ns / kNsPerSecond), static_cast<long>(ns % kNsPerSecond)};
}

}  // namespace

int64_t ShowClock::Monotonic() const {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * kNsPerSecond + now.tv_nsec;
}

void ShowClock::Start() {
  std::lock_guard lock(mutex_);
  start_ = Monotonic();
  paused_total_ = 0;
  paused_since_ = -1;
}

int64_t ShowClock::Now() const {
  std::lock_guard lock(mutex_);
  const int64_t at = paused_since_ >= 0 ? paused_since_ : Monotonic();
  return at - start_ - paused_total_;
}

bool ShowClock::WaitUntil(int64_t t, int wake_fd) {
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
    if (wake_fd >= 0) {
      // ppoll's timeout is relative: a relative sleep never ends early, so
      // the deadline is still never passed too soon.
      for (int64_t left; (left = deadline - Monotonic()) > 0;) {
        pollfd fd{wake_fd, POLLIN, 0};
        const timespec d = ToTimespec(left);
        if (ppoll(&fd, 1, &d, nullptr) > 0) return true;
      }
    } else if (Monotonic() < deadline) {
      // A deadline already passed (the wait that ends a retrace just
      // passed, at every retrace) costs a clock read, not a system call:
      // the kernel's sleep costs microseconds even when it returns at once.
      const timespec at = ToTimespec(deadline);
      while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
      }
    }
    std::lock_guard lock(mutex_);
    // A pause that began while it slept holds the show here too.
    if (paused_since_ < 0 && pauses_ == pauses) return false;
  }
}

void ShowClock::SetPaused(bool paused) {
  if (paused == (paused_since_ >= 0)) return;
  const int64_t now = Monotonic();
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

}  // namespace sdlhost
