// How the window's picture reaches the screen. The window picks one of three
// presenters when it opens (window.cpp): the GPU's renderer with textures
// (renderer_presenter.h), or, where OpenGL runs only on the CPU, the picture
// scaled by hand and sent through X shared memory from a thread of its own
// (xshm_presenter.h), or else into the window's own surface
// (surface_presenter.h). All show the same pixels; all but the X one run on
// the main thread only.
#pragma once

#include <cstdint>

#include "hosts/picture/row_spans.h"

namespace sdlhost {

class Presenter {
 public:
  virtual ~Presenter() = default;

  // Draws the picture (argb; null before the first) between black bars.
  // changed holds each picture row's columns changed since the last call;
  // repaint_all when the window lost its contents (then all is drawn).
  virtual void Present(const uint32_t* argb, const picture::RowSpans& changed, bool repaint_all) = 0;
  // The drawable's size in pixels: on high-DPI screens larger than the
  // window's size in points.
  virtual void DrawableSize(int& width, int& height) = 0;
  // The renderer lost its textures (a device reset); argb as in Present.
  virtual void TexturesLost(const uint32_t* argb) = 0;
  // Whether Present may run on a thread other than the
  // main thread (one presenting thread at a time): a presenter with its own
  // connection to the display.
  virtual bool PresentsOnItsOwnThread() const { return false; }
};

}  // namespace sdlhost
