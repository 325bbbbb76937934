// The show's clock on the real-time host: CLOCK_MONOTONIC from the program's
// start, less the time spent paused. While paused it stands still and every
// wait of the show's thread holds, so that the whole machine (show, retrace,
// music, the DOS clock) stops and goes on exactly where it was.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "os/wait.h"

namespace hostcommon {

class ShowClock {
 public:
  // Time 0 is now.
  void Start();
  // Nanoseconds of the show's time; stands still while paused.
  int64_t Now() const;
  // Blocks until the show's clock reads t; a pause on the way lengthens the
  // wait by the pause. With an event, returns true as soon as it is set,
  // which may be before t.
  bool WaitUntil(int64_t t, os::Event* wake = nullptr);

  // Pauses, or goes on after a pause; returns whether it is paused now.
  bool TogglePause();
  // Goes on if paused (the window closes, the user asks the show to end).
  void Resume();
  // The same from a signal handler (async-signal-safe): the paused wait sees
  // it within a tenth of a second.
  void ResumeFromSignal() { resume_requested_ = true; }
  bool Paused() const;

  // Told of every pause (true) and resume (false), on the thread that makes
  // it, under no lock of the clock's: the music stops and goes on with it.
  void OnPause(std::function<void(bool)> listener) { listener_ = std::move(listener); }

 private:
  void SetPaused(bool paused);  // mutex_ held

  mutable std::mutex mutex_;
  std::condition_variable resumed_;
  int64_t start_ = 0;          // CLOCK_MONOTONIC at time 0
  int64_t paused_total_ = 0;   // time spent in the pauses that have ended
  int64_t paused_since_ = -1;  // CLOCK_MONOTONIC at the running pause's start; -1 when running
  uint64_t pauses_ = 0;        // counts the pauses begun, so that a wait sees one it slept through
  std::atomic<bool> resume_requested_{false};
  std::function<void(bool)> listener_;
};

ShowClock& TheShowClock();

}  // namespace hostcommon
