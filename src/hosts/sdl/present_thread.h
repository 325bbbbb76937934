// The thread that presents the window's snapshots when its presenter has a
// connection of its own to the display (presenter.h), so that the main
// thread only takes input and window events. It sleeps until the show hands
// over a changed snapshot or the main thread asks for something, presents at
// most at the display's refresh rate, always the newest whole snapshot, and
// with nothing new it sleeps with no timer at all.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "hosts/common/snapshot_mailbox.h"
#include "os/wait.h"
#include "hosts/sdl/window.h"

namespace sdlhost {

// F12: the newest snapshot is presented and saved as a PNG, named on
// standard error; on whichever thread presents.
void SaveScreenshotOfNewest(Window& window, hostcommon::SnapshotMailbox& mailbox);

class PresentThread {
 public:
  // Starts presenting window's snapshots from mailbox, at most refresh_hz a
  // second. From here until the destructor only this thread presents and
  // reads the mailbox.
  PresentThread(Window& window, hostcommon::SnapshotMailbox& mailbox, int refresh_hz);
  // Stops the thread and returns once it has.
  ~PresentThread();
  PresentThread(const PresentThread&) = delete;
  PresentThread& operator=(const PresentThread&) = delete;

  // Show's thread, after each Publish: wakes the thread only when it sleeps
  // without a deadline of its own, one write for any number of snapshots.
  void SnapshotPublished();
  // Main thread: the window lost its contents or changed its size.
  void RepaintAll() { Ask(kRepaint); }
  // Main thread: F12.
  void Screenshot() { Ask(kScreenshot); }

 private:
  enum : unsigned { kStop = 1, kRepaint = 2, kScreenshot = 4 };
  void Ask(unsigned request);
  void Run();
  // Sleeps until the descriptor is written, or until deadline (CLOCK_MONOTONIC
  // ns) when that is not negative.
  void Sleep(int64_t deadline);

  Window& window_;
  hostcommon::SnapshotMailbox& mailbox_;
  const int64_t period_;
  os::Event wake_;
  std::atomic<unsigned> requests_{0};
  // Set while the thread will look at the mailbox without being woken.
  std::atomic<bool> awake_{true};
  std::thread thread_;
};

}  // namespace sdlhost
