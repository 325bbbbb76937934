// The CPU's sharp scaling against the two passes it stands for: nearest-
// neighbour to the whole-pixel scale, then linear filtering at each output
// pixel's centre, as a GPU samples a texture.
#include "platform/picture/sharp_scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>
#include <vector>

#include "platform/picture/layout.h"

namespace {

using picture::SharpScaler;

std::vector<uint32_t> TestPicture() {
  std::vector<uint32_t> p(64000);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      // Hard edges everywhere (a checkerboard of 1 to 3 pixels) over a ramp.
      const bool on = ((x / (1 + y % 3)) + y) % 2 == 0;
      p[y * 320 + x] =
          0xFF000000u | (on ? 0xF0u : 0x10u) << 16 | uint32_t(x * 255 / 319) << 8 | uint32_t(y * 255 / 199);
    }
  }
  return p;
}

uint32_t Reference(const std::vector<uint32_t>& src, int w, int h, int sx, int sy, int X, int Y) {
  const int tw = 320 * sx, th = 200 * sy;
  const double u = (X + 0.5) * tw / w - 0.5, v = (Y + 0.5) * th / h - 0.5;
  const int u0 = static_cast<int>(std::floor(u)), v0 = static_cast<int>(std::floor(v));
  const double fu = u - u0, fv = v - v0;
  auto texel = [&](int tu, int tv, int shift) {
    tu = std::clamp(tu, 0, tw - 1);
    tv = std::clamp(tv, 0, th - 1);
    return static_cast<double>(src[(tv / sy) * 320 + tu / sx] >> shift & 0xFF);
  };
  uint32_t out = 0xFF000000u;
  for (int shift : {0, 8, 16}) {
    const double top = texel(u0, v0, shift) * (1 - fu) + texel(u0 + 1, v0, shift) * fu;
    const double bottom = texel(u0, v0 + 1, shift) * (1 - fu) + texel(u0 + 1, v0 + 1, shift) * fu;
    out |= static_cast<uint32_t>(std::lround(top * (1 - fv) + bottom * fv)) << shift;
  }
  return out;
}

TEST(SharpScaler, MatchesNearestThenLinear) {
  struct Case {
    int w, h, sx, sy;
  };
  const Case cases[] = {
      {960, 720, 3, 3}, {320, 240, 1, 1}, {1440, 1080, 4, 5}, {667, 500, 2, 2}, {1000, 750, 3, 3}};
  const std::vector<uint32_t> src = TestPicture();
  bool all[200];
  std::fill(std::begin(all), std::end(all), true);
  for (const Case& c : cases) {
    SharpScaler scaler;
    scaler.Configure(c.w, c.h, c.sx, c.sy);
    std::vector<uint32_t> out(static_cast<std::size_t>(c.w) * c.h);
    const SharpScaler::Rows rows = scaler.Draw(src.data(), all, out.data(), c.w);
    EXPECT_EQ(rows.first, 0);
    EXPECT_EQ(rows.end, c.h);
    int off = 0;
    for (int y = 0; y < c.h; ++y) {
      for (int x = 0; x < c.w; ++x) {
        const uint32_t got = out[static_cast<std::size_t>(y) * c.w + x],
                       want = Reference(src, c.w, c.h, c.sx, c.sy, x, y);
        for (int shift : {0, 8, 16}) {
          // Filtering the rows first and then the columns rounds once more.
          if (std::abs(int(got >> shift & 0xFF) - int(want >> shift & 0xFF)) > 1) ++off;
        }
        if ((got >> 24) != 0xFF) ++off;
      }
    }
    EXPECT_EQ(off, 0) << c.w << "x" << c.h;
  }
}

// Every picture size and whole scale the layout picks for a window from
// 160 x 100 to 2560 x 1600, in each scaling, and for the common screens.
std::vector<picture::Layout> EveryLayout() {
  std::vector<std::pair<int, int>> drawables = {{1920, 1080}, {3840, 2160}, {1280, 960}, {1366, 768}};
  for (int w = 160; w <= 2560; w += 160)
    for (int h = 100; h <= 1600; h += 100) drawables.emplace_back(w, h);
  std::set<std::tuple<int, int, int, int>> seen;
  std::vector<picture::Layout> layouts;
  for (auto [w, h] : drawables) {
    for (picture::Scaling s :
         {picture::Scaling::kSharp, picture::Scaling::kSmooth, picture::Scaling::kInteger}) {
      const picture::Layout l = picture::LayoutFor(w, h, s);
      if (seen.insert({l.picture.w, l.picture.h, l.scale_x, l.scale_y}).second) layouts.push_back(l);
    }
  }
  return layouts;
}

// The SSE2 kernels and the portable loops give the same pixels, and both
// those of the two passes, at every size a window or a video can have.
TEST(SharpScaler, BothKernelsMatchTheTwoPassesAtEveryLayout) {
  const std::vector<uint32_t> src = TestPicture();
  bool all[200];
  std::fill(std::begin(all), std::end(all), true);
  const std::vector<picture::Layout> layouts = EveryLayout();
  ASSERT_GT(layouts.size(), 50u);
  for (const picture::Layout& l : layouts) {
    const int w = l.picture.w, h = l.picture.h;
    SharpScaler fastest, portable(SharpScaler::Kernels::kPortable);
    fastest.Configure(w, h, l.scale_x, l.scale_y);
    portable.Configure(w, h, l.scale_x, l.scale_y);
    // A pitch wider than the picture, as a window's surface has.
    const int pitch = w + 3;
    std::vector<uint32_t> a(static_cast<std::size_t>(pitch) * h), b(a.size());
    fastest.Draw(src.data(), all, a.data(), pitch);
    portable.Draw(src.data(), all, b.data(), pitch);
    ASSERT_TRUE(a == b) << w << "x" << h << " at " << l.scale_x << "x" << l.scale_y;
    // Weights in steps of 1/256 across an edge of 224 levels, then a second
    // rounding: at some sizes that makes 2 where the test picture's sizes
    // above stay within 1.
    constexpr int kTolerance = 2;
    int off = 0;
    // Every third row: each kind of row (repeated, blended, first, last)
    // comes up among them at every size.
    for (int y = 0; y < h; y += (y + 3 >= h ? 1 : 3)) {
      for (int x = 0; x < w; ++x) {
        const uint32_t got = a[static_cast<std::size_t>(y) * pitch + x],
                       want = Reference(src, w, h, l.scale_x, l.scale_y, x, y);
        for (int shift : {0, 8, 16})
          if (std::abs(int(got >> shift & 0xFF) - int(want >> shift & 0xFF)) > kTolerance) ++off;
        if ((got >> 24) != 0xFF) ++off;
      }
    }
    ASSERT_EQ(off, 0) << w << "x" << h << " at " << l.scale_x << "x" << l.scale_y;
  }
}

TEST(SharpScaler, RedrawsOnlyTheRowsThatReadAChangedRow) {
  const std::vector<uint32_t> src = TestPicture();
  SharpScaler scaler;
  scaler.Configure(960, 720, 3, 3);
  constexpr uint32_t kUntouched = 0x12345678;
  std::vector<uint32_t> out(960 * 720, kUntouched);
  bool changed[200] = {};
  changed[50] = true;
  const SharpScaler::Rows rows = scaler.Draw(src.data(), changed, out.data(), 960);
  // Source row 50 covers output rows 180 to 183.6; the smooth fit reaches
  // one output row further on either side.
  EXPECT_GE(rows.first, 178);
  EXPECT_LE(rows.first, 180);
  EXPECT_GE(rows.end, 184);
  EXPECT_LE(rows.end, 186);
  for (int y = 0; y < 720; ++y) {
    const bool drawn = out[static_cast<std::size_t>(y) * 960] != kUntouched;
    EXPECT_EQ(drawn, y >= rows.first && y < rows.end) << "row " << y;
  }
  bool none[200] = {};
  const SharpScaler::Rows nothing = scaler.Draw(src.data(), none, out.data(), 960);
  EXPECT_EQ(nothing.first, nothing.end);
}

// What a redraw of the changed rows leaves behind equals a whole draw of the
// new picture, at every size: whichever rows a faster scaler skips, the
// window and the recorder's video show the same pixels.
TEST(SharpScaler, RedrawingTheChangedRowsEqualsAWholeDraw) {
  struct Case {
    int w, h, sx, sy;
  };
  const Case cases[] = {
      {960, 720, 3, 3}, {1440, 1080, 4, 5}, {667, 500, 2, 2}, {320, 200, 1, 1}, {1000, 750, 3, 3}};
  const std::vector<uint32_t> before = TestPicture();
  std::vector<uint32_t> after = before;
  bool changed[200] = {};
  for (int y : {0, 37, 38, 120, 199}) {
    changed[y] = true;
    for (int x = 0; x < 320; ++x) after[y * 320 + x] ^= 0x00A5C3E1u;
  }
  bool all[200];
  std::fill(std::begin(all), std::end(all), true);
  for (const Case& c : cases) {
    SharpScaler scaler;
    scaler.Configure(c.w, c.h, c.sx, c.sy);
    std::vector<uint32_t> redrawn(static_cast<std::size_t>(c.w) * c.h), whole(redrawn.size());
    scaler.Draw(before.data(), all, redrawn.data(), c.w);
    scaler.Draw(after.data(), changed, redrawn.data(), c.w);
    scaler.Draw(after.data(), all, whole.data(), c.w);
    EXPECT_TRUE(redrawn == whole) << c.w << "x" << c.h;
  }
}

}  // namespace
