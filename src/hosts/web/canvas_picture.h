// The picture as the page's canvas holds it: RGBA bytes (ImageData's order)
// of the last picture shown, and the rectangle that changed since the page
// last drew, so that a retrace that changed nothing (the title's holds, the
// picture scene) costs the page nothing, and one that changed a few rows
// sends only those. No browser call, so that it is tested natively.
#pragma once

#include <cstdint>

#include "pc/host.h"
#include "hosts/picture/change_tracker.h"
#include "hosts/picture/layout.h"

namespace webhost {

class CanvasPicture {
 public:
  // Takes a retrace's picture; true when the canvas must be drawn again.
  bool Update(const pc::Picture& picture);
  // 4 bytes a pixel, red, green, blue, alpha in memory order.
  const uint8_t* Rgba() const { return reinterpret_cast<const uint8_t*>(rgba_); }
  // Picture pixels to draw again; empty when none.
  const picture::Rect& Dirty() const { return dirty_; }
  void ClearDirty() { dirty_ = {}; }
  // Forgets what the canvas holds: the next picture is drawn whole.
  void Reset();

 private:
  picture::ChangeTracker tracker_;
  uint32_t rgba_[pc::kScreenBytes] = {};
  picture::Rect dirty_;
};

}  // namespace webhost
