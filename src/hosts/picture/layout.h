// Where the 320 x 200 picture goes in a window or a video frame: a 4:3 area
// centred between black bars, drawn by whole-pixel scaling and then a smooth
// fit to that area.
#pragma once

#include "pc/host.h"

namespace picture {
// A VGA monitor shows mode 13h's 320 x 200 on a 4:3 screen, in the
// proportions of 320 x 240: each pixel is 1.2 times taller than wide.
inline constexpr int kShownWidth = pc::kScreenWidth;
inline constexpr int kShownHeight = kShownWidth * 3 / 4;

// How the picture is scaled to its area (DRAMOR_SCALE of the window).
enum class Scaling {
  kSharp,    // whole-pixel scale, then a smooth fit to the 4:3 area (the default)
  kSmooth,   // one smooth stretch from 320 x 200 to the 4:3 area
  kInteger,  // whole-pixel scales only, nothing blended: near 4:3, with wider bars
};

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Rect&) const = default;
};

struct Layout {
  Rect picture;     // the 4:3 area in drawable pixels; empty when nothing fits
  int scale_x = 1;  // the whole-pixel scale of the intermediate texture:
  int scale_y = 1;  // 320 * scale_x by 200 * scale_y pixels
  bool operator==(const Layout&) const = default;
};

// The layout for a drawable of this many pixels (on high-DPI screens the
// drawable is larger than the window's size in points). Sharp: the 4:3 area,
// reached by the largest whole scale below it and a smooth fit. Smooth: the
// same area, reached by one smooth stretch (scale 1). Integer: the largest
// whole scales that fit, each pixel scale_x by scale_y with scale_y as near
// 1.2 scale_x as whole numbers allow, drawn as they are (the picture is
// exactly 320 scale_x by 200 scale_y); sharp when not even 1 x 1 fits.
Layout LayoutFor(int drawable_width, int drawable_height, Scaling scaling = Scaling::kSharp);

// The window opens at 3 x 320 x 240 = 960 x 720, or at the largest whole
// multiple of 320 x 240 that fits a smaller screen (at least 1).
int InitialWindowScale(int usable_width, int usable_height);

// The window's first size: the size asked for (0 x 0 for none), each side
// cut to the usable screen's, so that no window opens larger than the
// screen it is on; else 320 x 240 times InitialWindowScale.
struct Size {
  int width = 0, height = 0;
};
Size FirstWindowSize(int asked_width, int asked_height, int usable_width, int usable_height);

// Whether a drawable pixel lies on the picture (the pointer is hidden there).
bool Contains(const Rect& rect, int x, int y);

}  // namespace picture
