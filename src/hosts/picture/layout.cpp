#include "hosts/picture/layout.h"

#include <algorithm>

namespace picture {

namespace {

// The largest picture of whole scales (sx, sy) that fits, with sy the whole
// number just below or above 1.2 sx; false when none does.
bool IntegerLayout(int drawable_width, int drawable_height, Layout& layout) {
  long long best_area = 0;
  for (int sx = 1; sx * pc::kScreenWidth <= drawable_width; ++sx) {
    const int below = sx * kShownHeight / pc::kScreenHeight;  // floor(1.2 sx)
    for (int sy : {below, below + 1}) {
      if (sy < 1 || sy * pc::kScreenHeight > drawable_height) continue;
      const long long area = static_cast<long long>(sx) * sy;
      if (area <= best_area) continue;
      best_area = area;
      layout.scale_x = sx;
      layout.scale_y = sy;
    }
  }
  if (best_area == 0) return false;
  Rect& r = layout.picture;
  r.w = pc::kScreenWidth * layout.scale_x;
  r.h = pc::kScreenHeight * layout.scale_y;
  r.x = (drawable_width - r.w) / 2;
  r.y = (drawable_height - r.h) / 2;
  return true;
}

}  // namespace

Layout LayoutFor(int drawable_width, int drawable_height, Scaling scaling) {
  Layout layout;
  if (drawable_width <= 0 || drawable_height <= 0) return layout;
  if (scaling == Scaling::kInteger && IntegerLayout(drawable_width, drawable_height, layout)) return layout;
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
  const bool smooth = scaling == Scaling::kSmooth;
  layout.scale_x = smooth ? 1 : std::max(1, r.w / pc::kScreenWidth);
  layout.scale_y = smooth ? 1 : std::max(1, r.h / pc::kScreenHeight);
  return layout;
}

int InitialWindowScale(int usable_width, int usable_height) {
  const int fits = std::min(usable_width / kShownWidth, usable_height / kShownHeight);
  return std::clamp(fits, 1, 3);
}

Size FirstWindowSize(int asked_width, int asked_height, int usable_width, int usable_height) {
  if (asked_width <= 0 || asked_height <= 0) {
    const int scale = InitialWindowScale(usable_width, usable_height);
    return {scale * kShownWidth, scale * kShownHeight};
  }
  return {std::min(asked_width, usable_width), std::min(asked_height, usable_height)};
}

bool Contains(const Rect& rect, int x, int y) {
  return x >= rect.x && x < rect.x + rect.w && y >= rect.y && y < rect.y + rect.h;
}

}  // namespace picture
