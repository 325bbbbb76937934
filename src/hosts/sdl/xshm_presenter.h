// The picture scaled on the CPU and sent to the X window through the X
// shared-memory extension on a connection of its own, so that it can present
// from a thread of its own while SDL's connection serves the main thread's
// input. Two segments: the next frame is drawn into one while the server may
// still be reading the other, and no frame waits for a round trip; the
// server's completion events are read without blocking, when the next frame
// wants the segment. Only for SDL's x11 driver on a display that shares
// memory with this machine (not a remote one).
#pragma once

#include <SDL.h>
#include <xcb/xcb.h>
#include <xcb/shm.h>

#include <cstdint>
#include <memory>

#include "hosts/picture/sharp_scaler.h"
#include "hosts/sdl/presenter.h"

namespace sdlhost {

class XshmPresenter final : public Presenter {
 public:
  // Null where SDL's driver is not x11, or the display has no shared memory
  // with this machine, or its window's pixels are not 32-bit RGB.
  static std::unique_ptr<XshmPresenter> Create(SDL_Window* window);
  ~XshmPresenter() override;
  XshmPresenter(const XshmPresenter&) = delete;
  XshmPresenter& operator=(const XshmPresenter&) = delete;

  // On the presenting thread only.
  void Present(const uint32_t* argb, const picture::RowSpans& changed, bool repaint_all) override;
  // On the main thread only (SDL's own view of the window).
  void DrawableSize(int& width, int& height) override;
  void TexturesLost(const uint32_t*) override {}
  bool PresentsOnItsOwnThread() const override { return true; }

 private:
  struct Segment {
    uint32_t* pixels = nullptr;
    std::size_t bytes = 0;
    xcb_shm_seg_t id = 0;
    bool busy = false;  // a put from it is not yet completed by the server
    // What changed since this segment was drawn: the other one took the
    // frames between.
    picture::RowSpans stale;
  };

  XshmPresenter(SDL_Window* window, xcb_connection_t* connection, xcb_window_t target);
  // Both segments for a window of width x height; false when the server
  // cannot attach them.
  bool MakeSegments(int width, int height);
  void FreeSegments();
  // Reads whatever the server has sent (completions, errors), never waiting.
  void ReadEvents();
  void Handle(xcb_generic_event_t* event);
  // The segment to draw into next (last_ after), once the server is done
  // with it; null when the connection is lost.
  Segment* FreeSegment();

  SDL_Window* window_;
  xcb_connection_t* connection_;
  xcb_window_t target_;
  xcb_gcontext_t gc_ = 0;
  uint8_t depth_ = 24;
  uint8_t completion_event_ = 0;
  Segment segments_[2];
  int last_ = 0;                // the segment drawn last
  int width_ = 0, height_ = 0;  // the window's, as the server last said
  // Its pixels go to the display server next, not back through this cache.
  picture::SharpScaler scaler_{picture::SharpScaler::Kernels::kFastest,
                               picture::SharpScaler::Destination::kStreamed};
};

}  // namespace sdlhost
