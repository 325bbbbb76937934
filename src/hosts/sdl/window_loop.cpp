#include "hosts/sdl/window_loop.h"

#include <algorithm>
#include <cstdint>
#include <set>

#include "hosts/common/frame_pacer.h"
#include "hosts/common/monotonic.h"
#include "hosts/common/show_clock.h"
#include "hosts/sdl/clock.h"
#include "hosts/sdl/keymap.h"
#include "pc/host.h"

namespace sdlhost {
namespace {

constexpr int64_t kNsPerMs = 1000000;

// The events of one open window; returns when the show asks to close it or
// ends.
class WindowLoop {
 public:
  WindowLoop(Window& window, PresentThread* present, const LoopLink& link)
      : window_(window), present_(present), link_(link) {}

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
        link_.picture_wake_pending = false;
        std::atomic_thread_fence(std::memory_order_seq_cst);
        look = link_.mailbox.Fresh();
      } else if (present_ == nullptr) {
        // Looked at by the deadline anyway: the show need not wake the loop.
        link_.picture_wake_pending = true;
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
      const bool fresh = link_.mailbox.TakeNewest() &&
                         window_.SetPicture(link_.mailbox.Front(), link_.mailbox.FrontRowsChanged());
      const hostcommon::FramePacer::Step step = pacer.Woken(now, fresh, repaint, repaint);
      deadline = step.deadline;
      if (step.present) window_.Present();
    }
  }

 private:
  // True when the loop must end. look: the show handed over a snapshot;
  // redraw: the window wants drawing whole.
  bool Handle(const SDL_Event& event, bool& redraw, bool& look) {
    if (event.type == link_.wake_event) {
      if (event.user.code == kWakePicture) {
        look = true;
        return false;
      }
      return link_.asked_to_close();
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
      SaveScreenshotOfNewest(window_, link_.mailbox);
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
  const LoopLink& link_;
  std::set<SDL_Scancode> swallowed_;
};

}  // namespace

void RunWindowLoop(Window& window, PresentThread* present, const LoopLink& link) {
  WindowLoop(window, present, link).Run();
}

}  // namespace sdlhost
