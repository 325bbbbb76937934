#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "os/wait.h"

namespace os {
namespace {

timespec ToTimespec(int64_t ns) {
  return timespec{static_cast<time_t>(ns / kNsPerSecond), static_cast<long>(ns % kNsPerSecond)};
}

}  // namespace

int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * kNsPerSecond + now.tv_nsec;
}

void SleepUntil(int64_t deadline) {
  const timespec at = ToTimespec(deadline);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
  }
}

bool WaitReadable(int fd, int64_t deadline) {
  // ppoll's timeout is relative, and a relative sleep never ends early, so
  // the deadline is never passed too soon.
  for (int64_t left; (left = deadline - MonotonicNs()) > 0;) {
    pollfd wait{fd, POLLIN, 0};
    const timespec d = ToTimespec(left);
    if (ppoll(&wait, 1, &d, nullptr) > 0) return true;
  }
  return false;
}

Event::Event() { handle_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

Event::~Event() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

void Event::Set() {
  const uint64_t one = 1;
  if (handle_ >= 0) (void)!::write(static_cast<int>(handle_), &one, sizeof one);
}

bool Event::WaitUntil(int64_t deadline) {
  const int fd = static_cast<int>(handle_);
  if (deadline < 0) {
    pollfd wait{fd, POLLIN, 0};
    while (::poll(&wait, 1, -1) < 0) {
    }
  } else if (!WaitReadable(fd, deadline)) {
    // Reached, the descriptor is left as it is: a read would only fail, one
    // system call a wait for nothing.
    return false;
  }
  uint64_t count = 0;
  (void)!::read(fd, &count, sizeof count);
  return true;
}

}  // namespace os
