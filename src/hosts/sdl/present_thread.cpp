#include "hosts/sdl/present_thread.h"

#include <pthread.h>

#include <string>

#include "hosts/common/frame_pacer.h"
#include "hosts/common/messages.h"
#include "hosts/common/monotonic.h"
#include "hosts/common/screenshot.h"

namespace sdlhost {
void SaveScreenshotOfNewest(Window& window, hostcommon::SnapshotMailbox& mailbox) {
  if (mailbox.TakeNewest() && window.SetPicture(mailbox.Front(), mailbox.FrontRowsChanged()))
    window.Present();
  if (!window.HasPicture()) return;
  std::string error;
  const std::string path = hostcommon::SaveScreenshot(mailbox.Front(), error);
  hostcommon::Message(path.empty() ? error : "screenshot saved as " + path);
}

PresentThread::PresentThread(Window& window, hostcommon::SnapshotMailbox& mailbox, int refresh_hz)
    : window_(window), mailbox_(mailbox), period_(hostcommon::FramePacer::PeriodOf(refresh_hz)) {
  thread_ = std::thread([this] {
    // Named for top -H and profilers, beside "show".
    pthread_setname_np(pthread_self(), "present");
    Run();
  });
}

PresentThread::~PresentThread() {
  Ask(kStop);
  thread_.join();
}

void PresentThread::Ask(unsigned request) {
  requests_.fetch_or(request);
  wake_.Set();
}

void PresentThread::SnapshotPublished() {
  // Against the thread's check of the mailbox before it sleeps: either it
  // sees this snapshot there, or this sees it asleep and wakes it.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (awake_.exchange(true)) return;
  wake_.Set();
}

// No frame comes before its time.
void PresentThread::Sleep(int64_t deadline) { wake_.WaitUntil(deadline); }

void PresentThread::Run() {
  hostcommon::FramePacer pacer(period_);
  hostcommon::FramePacer::Step step;
  for (;;) {
    if (step.deadline < 0) {
      awake_.store(false);
      std::atomic_thread_fence(std::memory_order_seq_cst);
      if (!mailbox_.Fresh() && requests_.load() == 0) Sleep(-1);
    } else {
      // Until the deadline the show need not wake the thread: the snapshots
      // that come meanwhile are looked at then, at no cost to either.
      awake_.store(true);
      Sleep(step.deadline);
    }
    const unsigned requests = requests_.exchange(0);
    if (requests & kStop) return;
    if (requests & kRepaint) window_.Invalidate();
    const bool fresh =
        mailbox_.TakeNewest() && window_.SetPicture(mailbox_.Front(), mailbox_.FrontRowsChanged());
    step = pacer.Woken(hostcommon::MonotonicNs(), fresh, requests & kRepaint, requests != 0,
                       requests & kScreenshot);
    if (step.present) window_.Present();
    if (requests & kScreenshot) SaveScreenshotOfNewest(window_, mailbox_);
  }
}

}  // namespace sdlhost
