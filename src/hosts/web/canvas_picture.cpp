/*
 * Copies each retrace's changed pixels into the canvas's byte order and gathers them into one
 * rectangle, which grows over retraces until the page takes it.
 */
#include "hosts/web/canvas_picture.h"

#include <algorithm>

namespace webhost {

bool CanvasPicture::Update(const pc::Picture& picture) {
  if (!tracker_.Update(picture)) return false;
  const picture::RowSpans& changes = tracker_.Changes();
  const uint32_t* argb = tracker_.Argb();
  for (int y = 0; y < pc::kScreenHeight; ++y) {
    const picture::Span& span = changes[y];
    for (int x = span.first; x < span.end; ++x) {
      // 0xAARRGGBB holds B, G, R, A in a little-endian machine's memory;
      // ImageData wants R, G, B, A.
      const uint32_t c = argb[y * pc::kScreenWidth + x];
      // 0xFF112233 becomes 0xFF332211, which lies in memory as 11 22 33 FF.
      rgba_[y * pc::kScreenWidth + x] = (c & 0xFF00FF00u) | (c >> 16 & 0xFFu) | (c & 0xFFu) << 16;
    }
  }
  const picture::Rect changed = changes.Bounds();
  tracker_.ClearChanges();
  if (changed.w <= 0 || changed.h <= 0) return false;
  if (dirty_.w <= 0 || dirty_.h <= 0) {
    dirty_ = changed;
  } else {
    // The page has not drawn the earlier change yet, so both must stay covered: x 10, w 5 joined
    // with x 20, w 10 gives x 10, w 20, gap included.
    const int x0 = std::min(dirty_.x, changed.x), y0 = std::min(dirty_.y, changed.y);
    const int x1 = std::max(dirty_.x + dirty_.w, changed.x + changed.w);
    const int y1 = std::max(dirty_.y + dirty_.h, changed.y + changed.h);
    dirty_ = {x0, y0, x1 - x0, y1 - y0};
  }
  return true;
}

void CanvasPicture::Reset() {
  tracker_.Reset();
  dirty_ = {};
}

}  // namespace webhost
