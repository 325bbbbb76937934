#include "platform/picture/layout.h"

#include <algorithm>

namespace picture {

Layout LayoutFor(int drawable_width, int drawable_height) {
  Layout layout;
  if (drawable_width <= 0 || drawable_height <= 0) return layout;
  Rect& r = layout.picture;
  // Whichever side is the tighter one fixes the size; the other side is
  // rounded to the nearest pixel and the leftover split into two bars.
  if (static_cast<long long>(drawable_width) * kShownHeight <=
      static_cast<long long>(drawable_height) * kShownWidth) {
    r.w = drawable_width;
    r.h = static_cast<int>((2LL * drawable_width * kShownHeight + kShownWidth) / (2 * kShownWidth));
  } else {
    r.h = drawable_height;
    r.w = static_cast<int>((2LL * drawable_height * kShownWidth + kShownHeight) / (2 * kShownHeight));
  }
  r.w = std::clamp(r.w, 1, drawable_width);
  r.h = std::clamp(r.h, 1, drawable_height);
  r.x = (drawable_width - r.w) / 2;
  r.y = (drawable_height - r.h) / 2;
  // The largest whole scale that does not exceed the area on each axis: the
  // smooth fit then only stretches by less than one source pixel, so edges
  // stay sharp with at most one blended pixel row between two source pixels.
  layout.scale_x = std::max(1, r.w / pc::kScreenWidth);
  layout.scale_y = std::max(1, r.h / pc::kScreenHeight);
  return layout;
}

int InitialWindowScale(int usable_width, int usable_height) {
  const int fits = std::min(usable_width / kShownWidth, usable_height / kShownHeight);
  return std::clamp(fits, 1, 3);
}

bool Contains(const Rect& rect, int x, int y) {
  return x >= rect.x && x < rect.x + rect.w && y >= rect.y && y < rect.y + rect.h;
}

}  // namespace picture
