// The main thread's loop while a window is open: its events, the keys (the
// host's own and the show's), and presenting where no thread of its own does.
#pragma once

#include <SDL.h>

#include <atomic>

#include "hosts/common/snapshot_mailbox.h"
#include "hosts/sdl/present_thread.h"
#include "hosts/sdl/window.h"

namespace sdlhost {

// Custom SDL events wake the main thread out of SDL_WaitEventTimeout: one for
// a new snapshot when it presents (coalesced: at most one in the queue), one
// for a request of the show's thread.
enum WakeCode : Sint32 { kWakePicture = 1, kWakeRequest = 2 };

// What the loop shares with the hand-over between the show's thread and the
// main thread (main_loop.cpp).
struct LoopLink {
  hostcommon::SnapshotMailbox& mailbox;
  Uint32 wake_event;
  // Set while a snapshot needs no wake (see main_loop.cpp's PublishPicture).
  std::atomic<bool>& picture_wake_pending;
  // Woken by a request: whether the show asks to close the window or ended.
  bool (*asked_to_close)();
};

// Returns when the show asks to close the window or ends.
void RunWindowLoop(Window& window, PresentThread* present, const LoopLink& link);

}  // namespace sdlhost
