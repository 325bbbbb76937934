// The window that shows mode 13h, owned by the main thread: it chooses how
// to present (presenter.h), draws the newest snapshot at the host's vsync,
// keeps 4:3 with black bars, toggles desktop fullscreen and hides the pointer
// over the picture.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>

#include "pc/host.h"
#include "hosts/picture/change_tracker.h"
#include "hosts/sdl/presenter.h"

namespace sdlhost {

class Window {
 public:
  Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  ~Window() { Close(); }

  // Starts SDL's video and opens the window; on failure says why in error
  // (without the program's name) and leaves SDL's video shut.
  bool Open(std::string& error);
  void Close();

  // Takes a snapshot; false when it shows the same as the one already shown.
  // rows_changed, when given, names every row whose indices may differ from
  // the snapshot taken before (picture::ChangeTracker::Update).
  bool SetPicture(const pc::Picture& snapshot, const bool* rows_changed = nullptr);
  void Present();
  bool HasPicture() const { return shown_.HasPicture(); }
  // The window lost its contents (exposed, resized): the next Present draws all.
  void Invalidate() { repaint_all_ = true; }
  void ToggleFullscreen();
  // The pointer moved to (x, y) in window coordinates.
  void PointerMoved(int x, int y);
  // The renderer lost its textures (a device reset): make them anew.
  void RecreateTextures();
  // Whether SetPicture, Present and Invalidate may run on a thread of their
  // own (present_thread.h) while the main thread keeps the rest.
  bool PresentsOffTheMainThread() const { return presenter_ && presenter_->PresentsOnItsOwnThread(); }
  // The refresh rate of the window's display in Hz; 60 when SDL does not know.
  int RefreshRate() const;

 private:
  bool video_up_ = false;
  SDL_Window* window_ = nullptr;
  std::unique_ptr<Presenter> presenter_;
  bool pointer_hidden_ = false;
  bool repaint_all_ = true;
  // The shown picture, and what changed in it since the last Present.
  picture::ChangeTracker shown_;
};

}  // namespace sdlhost
