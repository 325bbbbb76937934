#include "hosts/sdl/main_loop.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>

#include "pc/host.h"
#include "hosts/sdl/clock.h"
#include "hosts/common/frame_pacer.h"
#include "hosts/sdl/keymap.h"
#include "hosts/common/monotonic.h"
#include "hosts/sdl/present_thread.h"
#include "hosts/common/show_clock.h"
#include "hosts/common/snapshot_mailbox.h"
#include "hosts/sdl/subsystems.h"
#include "hosts/sdl/window.h"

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
} shared;

constexpr int64_t kNsPerMs = 1000000;

// A display that takes longer than this to open a window does not answer.
constexpr auto kOpenLimit = std::chrono::seconds(10);
// How soon a request to end is seen while the show waits for the window.
constexpr auto kRequestPoll = std::chrono::milliseconds(20);

hostcommon::SnapshotMailbox mailbox;

// Presents the open window's snapshots when its presenter can do so off the
// main thread; else null and the main thread presents. Set before the show's
// request to open is answered and cleared only once the show's thread waits
// for its close (or has ended), so the show's thread reads it unlocked.
PresentThread* present_thread = nullptr;

// Custom SDL events wake the main thread out of SDL_WaitEventTimeout: one for
// a new snapshot when it presents (coalesced: at most one in the queue), one
// for a request.
enum WakeCode : Sint32 { kWakePicture = 1, kWakeRequest = 2 };
Uint32 wake_event = static_cast<Uint32>(-1);
// Set while a snapshot needs no wake: one is queued already, or the main
// thread will look at the mailbox by a frame's deadline of its own.
std::atomic<bool> picture_wake_pending{false};

// The show's thread's own view: whether the window is up. The window opens
// and closes only at the show's request and before the request returns, so
// this is exact wherever the show's thread looks at it.
bool window_up = false;

// Whether the mailbox's last published picture went to the window that is
// up (a new window starts with nothing shown).
bool last_published_valid = false;

void Wake(Sint32 code) {
  SDL_Event event{};
  event.type = wake_event;
  event.user.code = code;
  SDL_PushEvent(&event);
}

// Blocks the show's thread until the main thread has carried out a request.
bool Ask(Request request) {
  std::unique_lock lock(shared.mutex);
  shared.request = request;
  shared.answered = false;
  shared.changed.notify_all();
  if (window_up) {
    lock.unlock();
    Wake(kWakeRequest);
    lock.lock();
  }
  if (request != Request::kOpen) {
    shared.changed.wait(lock, [] { return shared.answered; });
    return shared.opened;
  }
  const auto limit = std::chrono::steady_clock::now() + kOpenLimit;
  while (!shared.changed.wait_for(lock, kRequestPoll, [] { return shared.answered; })) {
    const bool asked_to_end = pc::AbortRequested();
    if (!asked_to_end && std::chrono::steady_clock::now() < limit) continue;
    shared.abandoned = true;
    shared.error = asked_to_end ? "" : "the display did not answer within 10 s";
    return false;
  }
  return shared.opened;
}

void Answer(bool opened, std::string error) {
  std::lock_guard lock(shared.mutex);
  shared.request = Request::kNone;
  shared.opened = opened;
  shared.error = std::move(error);
  shared.answered = true;
  shared.changed.notify_all();
}

// The events of one open window; returns when the show asks to close it or
// ends.
class WindowLoop {
 public:
  WindowLoop(Window& window, PresentThread* present) : window_(window), present_(present) {}

  void Run() {
    // Where the presenting thread does not present, this loop does, on the
    // same terms: at most one frame a display refresh, the newest snapshot,
    // and one wake a frame (frame_pacer.h).
    hostcommon::FramePacer pacer(hostcommon::FramePacer::PeriodOf(window_.RefreshRate()));
    int64_t deadline = -1;
    for (;;) {
      bool look = false;  // at the mailbox, now
      if (present_ == nullptr && deadline < 0) {
        // Against the show's publish (PublishPicture): either this sees its
        // snapshot in the mailbox, or the show sees this asleep and wakes it.
        picture_wake_pending = false;
        std::atomic_thread_fence(std::memory_order_seq_cst);
        look = mailbox.Fresh();
      } else if (present_ == nullptr) {
        // Looked at by the deadline anyway: the show need not wake the loop.
        picture_wake_pending = true;
      }
      bool repaint = false;
      if (!look) {
        int timeout_ms = 1000;  // with nothing due, only a safety net
        if (deadline >= 0)
          timeout_ms = static_cast<int>(
              std::clamp<int64_t>((deadline - hostcommon::MonotonicNs() + kNsPerMs - 1) / kNsPerMs, 0, 1000));
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, timeout_ms)) {
          do {
            if (Handle(event, repaint, look)) return;
          } while (SDL_PollEvent(&event));
        }
      }
      if (present_ != nullptr) continue;
      const int64_t now = hostcommon::MonotonicNs();
      // Input alone changes nothing shown: the frame's time is kept.
      if (!look && !repaint && (deadline < 0 || now < deadline)) continue;
      const bool fresh =
          mailbox.TakeNewest() && window_.SetPicture(mailbox.Front(), mailbox.FrontRowsChanged());
      const hostcommon::FramePacer::Step step = pacer.Woken(now, fresh, repaint, repaint);
      deadline = step.deadline;
      if (step.present) window_.Present();
    }
  }

 private:
  // True when the loop must end. look: the show handed over a snapshot;
  // redraw: the window wants drawing whole.
  bool Handle(const SDL_Event& event, bool& redraw, bool& look) {
    if (event.type == wake_event) {
      if (event.user.code == kWakePicture) {
        look = true;
        return false;
      }
      std::lock_guard lock(shared.mutex);
      return shared.request == Request::kClose || shared.show_ended;
    }
    switch (event.type) {
      case SDL_QUIT: EndShow(); break;
      case SDL_WINDOWEVENT:
        switch (event.window.event) {
          case SDL_WINDOWEVENT_CLOSE: EndShow(); break;
          case SDL_WINDOWEVENT_ENTER: {
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            window_.PointerMoved(x, y);
            break;
          }
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_RESIZED:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED: Repaint(redraw); break;
          default: break;
        }
        break;
      case SDL_RENDER_DEVICE_RESET:
      case SDL_RENDER_TARGETS_RESET:
        window_.RecreateTextures();
        Repaint(redraw);
        break;
      case SDL_MOUSEMOTION: window_.PointerMoved(event.motion.x, event.motion.y); break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: Key(event.key); break;
      default: break;
    }
    return false;
  }

  void Repaint(bool& redraw) {
    if (present_) {
      present_->RepaintAll();
      return;
    }
    window_.Invalidate();
    redraw = true;
  }

  // A paused show goes on first, so that it can see the request and end.
  static void EndShow() {
    hostcommon::TheShowClock().Resume();
    pc::RequestAbort();
  }

  // F12: the picture of the last retrace as a PNG, named on standard error.
  void Screenshot() {
    if (present_)
      present_->Screenshot();
    else
      SaveScreenshotOfNewest(window_, mailbox);
  }

  // The host's own keys (fullscreen, screenshot, pause): the show never sees
  // them, nor their release. True when the key was one of them.
  bool HostKey(const SDL_KeyboardEvent& key) {
    const SDL_Scancode code = key.keysym.scancode;
    const bool fullscreen = IsFullscreenToggle(code, key.keysym.mod);
    if (!fullscreen && code != SDL_SCANCODE_F12 && code != SDL_SCANCODE_PAUSE) return false;
    swallowed_.insert(code);
    if (key.repeat) return true;
    if (fullscreen)
      window_.ToggleFullscreen();
    else if (code == SDL_SCANCODE_F12)
      Screenshot();
    else
      hostcommon::TheShowClock().TogglePause();
    return true;
  }

  void Key(const SDL_KeyboardEvent& key) {
    const SDL_Scancode code = key.keysym.scancode;
    if (key.type == SDL_KEYDOWN) {
      if (HostKey(key)) return;
      // A paused machine takes no keys (their releases still reach it, so
      // none stays down).
      if (hostcommon::TheShowClock().Paused()) return;
      // A held key repeats as the PC keyboard's typematic repeat does, at the
      // host's rate: its make code reaches port 60h again and its character
      // the BIOS buffer (dropped when the buffer is full).
      if (const uint8_t scan = ScanCodeOf(code)) {
        pc::KeyDown(scan, CharacterOf(code, key.keysym.mod));
        WakeForKey();
      }
    } else {
      if (swallowed_.erase(code)) return;
      if (const uint8_t scan = ScanCodeOf(code)) pc::KeyUp(scan);
    }
  }

  Window& window_;
  PresentThread* present_;
  std::set<SDL_Scancode> swallowed_;
};

}  // namespace

bool OpenWindow(std::string& error) {
  if (window_up) return true;
  last_published_valid = false;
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
  if (!window_up) return;
  // A picture the window already has costs a wake, a conversion and an X
  // request for nothing: a 10 s hold shows one picture 700 times. Comparing
  // is a few microseconds on the show's thread.
  // Row by row, where the data is at hand: the window then compares only
  // the rows named here.
  const pc::Picture* last = last_published_valid ? mailbox.LastPublished() : nullptr;
  bool rows_changed[pc::kScreenHeight];
  bool any = last == nullptr || last->mode != picture.mode ||
             std::memcmp(last->dac, picture.dac, sizeof picture.dac) != 0;
  for (int y = 0; y < pc::kScreenHeight; ++y) {
    const std::size_t at = static_cast<std::size_t>(y) * pc::kScreenWidth;
    rows_changed[y] =
        last == nullptr || std::memcmp(last->pixels + at, picture.pixels + at, pc::kScreenWidth) != 0;
    any |= rows_changed[y];
  }
  if (!any) return;
  last_published_valid = true;
  mailbox.Publish(picture, rows_changed);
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
  }
  if (window_up) Wake(kWakeRequest);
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
    WindowLoop(window, present_thread).Run();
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
