#include "hosts/sdl/main_loop.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "hosts/common/messages.h"
#include "hosts/common/show_clock.h"
#include "pc/host.h"
#include "hosts/sdl/present_thread.h"
#include "hosts/common/snapshot_mailbox.h"
#include "hosts/sdl/subsystems.h"
#include "hosts/sdl/window.h"
#include "hosts/sdl/window_loop.h"

namespace sdlhost {
namespace {

enum class Request { kNone, kOpen, kClose };

// What the two threads tell each other, under the mutex.
struct Shared {
  std::mutex mutex;
  std::condition_variable changed;
  Request request = Request::kNone;
  bool answered = false;
  bool opened = false;
  std::string error;
  bool show_ended = false;
  int exit_code = 0;
  // The show stopped waiting for a window that did not open in time; the
  // main thread may never come back from the display.
  bool abandoned = false;
  // The connection to the display broke: the main thread is held in Xlib's
  // report of it and serves no request (DisplayLost).
  bool display_lost = false;
} shared;

// A display that takes longer than this to open a window does not answer.
constexpr auto kOpenLimit = std::chrono::seconds(10);
// How soon a request to end is seen while the show waits for the window.
constexpr auto kRequestPoll = std::chrono::milliseconds(20);
// How long a lost display waits for the show's exit screen before the
// program ends without it (the show's thread may wait for something the main
// thread held when the display went).
constexpr auto kLostDisplayLimit = std::chrono::milliseconds(800);
constexpr int kLostDisplayExitCode = 1;

hostcommon::SnapshotMailbox mailbox;

// Presents the open window's snapshots when its presenter can do so off the
// main thread; else null and the main thread presents. Set before the show's
// request to open is answered and cleared only once the show's thread waits
// for its close (or has ended), so the show's thread reads it unlocked.
PresentThread* present_thread = nullptr;

Uint32 wake_event = static_cast<Uint32>(-1);
// Set while a snapshot needs no wake: one is queued already, or the main
// thread will look at the mailbox by a frame's deadline of its own.
std::atomic<bool> picture_wake_pending{false};

// The show's thread's own view: whether the window is up. The window opens
// and closes only at the show's request and before the request returns, so
// this is exact wherever the show's thread looks at it.
bool window_up = false;

void Wake(Sint32 code) {
  SDL_Event event{};
  event.type = wake_event;
  event.user.code = code;
  SDL_PushEvent(&event);
}

// Blocks the show's thread until the main thread has carried out a request.
bool Ask(Request request) {
  std::unique_lock lock(shared.mutex);
  if (shared.display_lost) return false;
  shared.request = request;
  shared.answered = false;
  shared.changed.notify_all();
  if (window_up) {
    lock.unlock();
    Wake(kWakeRequest);
    lock.lock();
  }
  const auto done = [] { return shared.answered || shared.display_lost; };
  if (request != Request::kOpen) {
    shared.changed.wait(lock, done);
    return shared.opened && !shared.display_lost;
  }
  const auto limit = std::chrono::steady_clock::now() + kOpenLimit;
  while (!shared.changed.wait_for(lock, kRequestPoll, done)) {
    const bool asked_to_end = pc::AbortRequested();
    if (!asked_to_end && std::chrono::steady_clock::now() < limit) continue;
    shared.abandoned = true;
    shared.error = asked_to_end ? "" : "the display did not answer within 10 s";
    return false;
  }
  if (shared.display_lost) shared.error = "the display went away";
  return shared.opened && !shared.display_lost;
}

bool DisplayLostNow() {
  std::lock_guard lock(shared.mutex);
  return shared.display_lost;
}

// For the window's loop, woken by a request: whether to close the window.
bool AskedToClose() {
  std::lock_guard lock(shared.mutex);
  return shared.request == Request::kClose || shared.show_ended;
}

void Answer(bool opened, std::string error) {
  std::lock_guard lock(shared.mutex);
  shared.request = Request::kNone;
  shared.opened = opened;
  shared.error = std::move(error);
  shared.answered = true;
  shared.changed.notify_all();
}

}  // namespace

bool OpenWindow(std::string& error) {
  if (window_up) return true;
  // A new window starts with nothing shown.
  mailbox.ForgetPublished();
  window_up = Ask(Request::kOpen);
  if (!window_up) {
    std::lock_guard lock(shared.mutex);
    error = shared.error;
  }
  return window_up;
}

void CloseWindow() {
  if (!window_up) return;
  Ask(Request::kClose);
  window_up = false;
}

void PublishPicture(const pc::Picture& picture) {
  if (!window_up || DisplayLostNow()) return;
  // A picture the window already has would cost a wake, a conversion and an
  // X request for nothing; the mailbox tells the window which rows changed.
  if (!mailbox.PublishChanges(picture)) return;
  if (present_thread) {
    present_thread->SnapshotPublished();
    return;
  }
  // Against the main thread's look at the mailbox before it sleeps (WindowLoop::Run).
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (!picture_wake_pending.exchange(true)) Wake(kWakePicture);
}

void ShowEnded(int code) {
  {
    std::lock_guard lock(shared.mutex);
    if (shared.abandoned) {
      // The main thread is still inside the display's opening: end here,
      // with what the show has written on its way out.
      std::fflush(nullptr);
      std::_Exit(code);
    }
    shared.show_ended = true;
    shared.exit_code = code;
    shared.changed.notify_all();
    // The main thread is held in Xlib's report and takes no events.
    if (shared.display_lost) return;
  }
  if (window_up) Wake(kWakeRequest);
}

void DisplayLost(const std::string& display) {
  std::unique_lock lock(shared.mutex);
  int code = shared.exit_code;
  if (!shared.show_ended) {
    lock.unlock();
    hostcommon::Message("lost the connection to the display " + display + "; the show ends");
    // As the window's closing does: a paused show goes on and ends through
    // its exit screen. Asked first, so that a show waiting for its window
    // sees the request when it sees the display gone.
    hostcommon::TheShowClock().Resume();
    pc::RequestAbort();
    lock.lock();
    shared.display_lost = true;
    shared.changed.notify_all();
    shared.changed.wait_for(lock, kLostDisplayLimit, [] { return shared.show_ended; });
    code = kLostDisplayExitCode;
  }
  lock.unlock();
  hostcommon::RepeatMessages();
  std::fflush(nullptr);
  std::_Exit(code);
}

int RunMainLoop() {
  for (;;) {
    {
      std::unique_lock lock(shared.mutex);
      shared.changed.wait(lock, [] { return shared.show_ended || shared.request == Request::kOpen; });
      if (shared.show_ended) return shared.exit_code;
    }
    Window window;
    std::string error;
    bool opened = false;
    {
      const std::lock_guard subsystems(Subsystems());
      opened = window.Open(error);
    }
    if (opened && wake_event == static_cast<Uint32>(-1)) wake_event = SDL_RegisterEvents(1);
    picture_wake_pending = false;
    std::unique_ptr<PresentThread> presenting;
    if (opened && window.PresentsOffTheMainThread())
      presenting = std::make_unique<PresentThread>(window, mailbox, window.RefreshRate());
    present_thread = presenting.get();
    Answer(opened, error);
    if (!opened) continue;
    const LoopLink link{mailbox, wake_event, picture_wake_pending, &AskedToClose};
    RunWindowLoop(window, present_thread, link);
    presenting.reset();
    present_thread = nullptr;
    {
      const std::lock_guard subsystems(Subsystems());
      window.Close();
    }
    std::lock_guard lock(shared.mutex);
    if (shared.request == Request::kClose) {
      shared.request = Request::kNone;
      shared.answered = true;
      shared.changed.notify_all();
    }
  }
}

}  // namespace sdlhost
