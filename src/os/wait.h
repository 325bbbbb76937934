// Waiting: a monotonic clock in nanoseconds, sleeps until a moment on it
// (never returning before it), and an event another thread sets to end a
// wait early. The show's clock and the window's presenting thread wait so.
#pragma once

#include <cstdint>

namespace os {

constexpr int64_t kNsPerSecond = 1000000000;

int64_t MonotonicNs();

// Sleeps until MonotonicNs() reaches `deadline`.
void SleepUntil(int64_t deadline);

// Sleeps until descriptor `fd` is readable (true) or MonotonicNs() reaches
// `deadline` (false), never returning before either.
bool WaitReadable(int fd, int64_t deadline);

// Set by one thread, waited for by another; a set that comes before the
// wait is kept for it.
class Event {
 public:
  Event();
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  // Wakes the waiter (or the next wait). Safe from any thread.
  void Set();
  // Until set (true, and the event is cleared) or until MonotonicNs()
  // reaches `deadline` (false); a negative deadline waits for ever.
  bool WaitUntil(int64_t deadline);

 private:
  // A descriptor (POSIX) or a handle (Windows) and a timer of its own.
  intptr_t handle_ = -1;
  intptr_t timer_ = -1;
};

}  // namespace os
