// Waits on a high-resolution waitable timer: Sleep and the ordinary
// timers wake on the system's tick (1 to 16 ms), which leaves a 70 Hz
// retrace a millisecond or more late. winpthreads' clock_nanosleep with
// TIMER_ABSTIME fails at once, which would leave the show never sleeping.
#include <io.h>
#include <windows.h>

#include "os/wait.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace os {
namespace {

int64_t Frequency() {
  static const int64_t frequency = [] {
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    return static_cast<int64_t>(f.QuadPart);
  }();
  return frequency;
}

// A high-resolution timer where the system has them (Windows 10 1803 on),
// else an ordinary one.
HANDLE MakeTimer() {
  HANDLE timer =
      ::CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
  if (timer == nullptr) timer = ::CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  return timer;
}

// Arms `timer` for what is left until `deadline`, rounded up to the timer's
// 100 ns: relative, so that a change of the wall clock does not move it.
void Arm(HANDLE timer, int64_t left) {
  LARGE_INTEGER due;
  due.QuadPart = -((left + 99) / 100);
  ::SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE);
}

// Under Wine a waitable timer wakes on its server's millisecond ticks
// (retraces came 0.7 ms late at the median, 1.1 ms at p95), while a
// non-alertable NtDelayExecution sleeps on the host system's own clock to
// the microsecond: there that is the sleep. Null on Windows itself.
using DelayExecution = LONG(NTAPI*)(BOOLEAN alertable, PLARGE_INTEGER timeout);
DelayExecution WineDelay() {
  static const DelayExecution delay = []() -> DelayExecution {
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr || ::GetProcAddress(ntdll, "wine_get_version") == nullptr) return nullptr;
    return reinterpret_cast<DelayExecution>(
        reinterpret_cast<void*>(::GetProcAddress(ntdll, "NtDelayExecution")));
  }();
  return delay;
}

}  // namespace

int64_t MonotonicNs() {
  LARGE_INTEGER now;
  ::QueryPerformanceCounter(&now);
  const int64_t f = Frequency();
  const int64_t ticks = now.QuadPart;
  return ticks / f * kNsPerSecond + ticks % f * kNsPerSecond / f;
}

void SleepUntil(int64_t deadline) {
  if (DelayExecution delay = WineDelay()) {
    for (int64_t left; (left = deadline - MonotonicNs()) > 0;) {
      LARGE_INTEGER due;
      due.QuadPart = -((left + 99) / 100);
      delay(FALSE, &due);
    }
    return;
  }
  thread_local HANDLE timer = MakeTimer();
  for (int64_t left; (left = deadline - MonotonicNs()) > 0;) {
    if (timer == nullptr) {
      ::Sleep(static_cast<DWORD>((left + 999999) / 1000000));
      continue;
    }
    Arm(timer, left);
    ::WaitForSingleObject(timer, INFINITE);
  }
}

bool WaitReadable(int fd, int64_t deadline) {
  // A console's or a pipe's handle is signalled while input waits in it.
  const HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  for (int64_t left; (left = deadline - MonotonicNs()) > 0;) {
    if (::WaitForSingleObject(h, static_cast<DWORD>((left + 999999) / 1000000)) == WAIT_OBJECT_0) return true;
  }
  return false;
}

Event::Event() {
  handle_ = reinterpret_cast<intptr_t>(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
  timer_ = reinterpret_cast<intptr_t>(MakeTimer());
}

Event::~Event() {
  if (handle_ != 0) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
  if (timer_ != 0) ::CloseHandle(reinterpret_cast<HANDLE>(timer_));
}

void Event::Set() { ::SetEvent(reinterpret_cast<HANDLE>(handle_)); }

bool Event::WaitUntil(int64_t deadline) {
  const HANDLE event = reinterpret_cast<HANDLE>(handle_);
  if (deadline < 0) return ::WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0;
  if (DelayExecution delay = WineDelay()) {
    // Wine's waits end on its server's millisecond ticks: the event is
    // waited for until the last two milliseconds, which are slept precisely
    // (a set then is seen at the next wait).
    constexpr int64_t kTick = 2000000;
    for (int64_t left; (left = deadline - MonotonicNs()) > 0;) {
      // Rounded up: the tick that ends it comes within a millisecond after.
      const DWORD ms = left > kTick ? static_cast<DWORD>((left - kTick + 999999) / 1000000) : 0;
      if (::WaitForSingleObject(event, ms) == WAIT_OBJECT_0) return true;
      if ((left = deadline - MonotonicNs()) > kTick) continue;
      LARGE_INTEGER due;
      due.QuadPart = -((left + 99) / 100);
      if (left > 0) delay(FALSE, &due);
    }
    return false;
  }
  const HANDLE timer = reinterpret_cast<HANDLE>(timer_);
  for (int64_t left; (left = deadline - MonotonicNs()) > 0;) {
    if (timer == nullptr) {
      if (::WaitForSingleObject(event, static_cast<DWORD>((left + 999999) / 1000000)) == WAIT_OBJECT_0)
        return true;
      continue;
    }
    Arm(timer, left);
    const HANDLE both[2] = {event, timer};
    if (::WaitForMultipleObjects(2, both, FALSE, INFINITE) == WAIT_OBJECT_0) {
      ::CancelWaitableTimer(timer);
      return true;
    }
  }
  return false;
}

}  // namespace os
