// The CPU's sharp scaling against the two passes it stands for: nearest-
// neighbour to the whole-pixel scale, then linear filtering at each output
// pixel's centre, as a GPU samples a texture.
#include "hosts/picture/sharp_scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "hosts/picture/change_tracker.h"
#include "hosts/picture/layout.h"

namespace {

using picture::RowSpans;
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
  for (const Case& c : cases) {
    SharpScaler scaler;
    scaler.Configure(c.w, c.h, c.sx, c.sy);
    std::vector<uint32_t> out(static_cast<std::size_t>(c.w) * c.h);
    const SharpScaler::Drawn drawn = scaler.Draw(src.data(), RowSpans::Whole(), out.data(), c.w);
    ASSERT_EQ(drawn.count, 1);
    EXPECT_EQ(drawn.rects[0], (picture::Rect{0, 0, c.w, c.h}));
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
  std::vector<uint32_t> hashed(src.size());
  for (std::size_t i = 0; i < hashed.size(); ++i)
    hashed[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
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
    fastest.Draw(src.data(), RowSpans::Whole(), a.data(), pitch);
    portable.Draw(src.data(), RowSpans::Whole(), b.data(), pitch);
    ASSERT_TRUE(a == b) << w << "x" << h << " at " << l.scale_x << "x" << l.scale_y;
    // Every channel different from its neighbours' along a row as well (the
    // test picture's blue is not): a kernel that takes a channel from the
    // wrong column cannot hide.
    fastest.Draw(hashed.data(), RowSpans::Whole(), a.data(), pitch);
    portable.Draw(hashed.data(), RowSpans::Whole(), b.data(), pitch);
    ASSERT_TRUE(a == b) << "hashed picture, " << w << "x" << h << " at " << l.scale_x << "x" << l.scale_y;
    fastest.Draw(src.data(), RowSpans::Whole(), a.data(), pitch);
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
  RowSpans changed;
  changed.Add(50, 0, 320);
  const picture::Rect rows = scaler.Draw(src.data(), changed, out.data(), 960).Bounds();
  // Source row 50 covers output rows 180 to 183.6; the smooth fit reaches
  // one output row further on either side.
  EXPECT_EQ(rows.x, 0);
  EXPECT_EQ(rows.w, 960);
  EXPECT_GE(rows.y, 178);
  EXPECT_LE(rows.y, 180);
  EXPECT_GE(rows.y + rows.h, 184);
  EXPECT_LE(rows.y + rows.h, 186);
  for (int y = 0; y < 720; ++y) {
    const bool drawn = out[static_cast<std::size_t>(y) * 960] != kUntouched;
    EXPECT_EQ(drawn, y >= rows.y && y < rows.y + rows.h) << "row " << y;
  }
  EXPECT_TRUE(scaler.Draw(src.data(), RowSpans(), out.data(), 960).Empty());
}

// A picture of colour register indices as the scenes draw them: blocks of a
// few colours with hard edges, and specks of registers used nowhere else.
pc::Picture IndexedPicture(std::mt19937& rng) {
  pc::Picture p{};
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) p.pixels[y * 320 + x] = static_cast<uint8_t>((x / 7 + y / 5) % 16);
  for (int i = 0; i < 40; ++i) p.pixels[rng() % 64000] = static_cast<uint8_t>(100 + rng() % 4);
  for (uint8_t& v : p.dac) v = static_cast<uint8_t>(rng() % 64);
  p.mode = pc::kGraphicsMode;
  return p;
}

// Each kind of change a scene makes, applied to p.
enum class Change { kEdgePixels, kSpans, kWholeRows, kPalette, kRareColour, kManyBands };

void Apply(Change change, pc::Picture& p, std::mt19937& rng) {
  auto poke = [&p](int x, int y) {
    p.pixels[y * 320 + x] = static_cast<uint8_t>(p.pixels[y * 320 + x] ^ 0x21);
  };
  switch (change) {
    case Change::kEdgePixels:
      // The picture's corners and edges, and both sides of a group of four
      // columns, where the widened spans and the blend's taps end.
      for (auto [x, y] :
           {std::pair{0, 0}, {319, 0}, {0, 199}, {319, 199}, {3, 77}, {4, 90}, {315, 120}, {316, 121}})
        poke(x, y);
      poke(0, static_cast<int>(rng() % 200));
      poke(319, static_cast<int>(rng() % 200));
      poke(static_cast<int>(rng() % 320), 0);
      poke(static_cast<int>(rng() % 320), 199);
      break;
    case Change::kSpans:
      for (int i = 0; i < 30; ++i) {
        const int y = static_cast<int>(rng() % 200), x = static_cast<int>(rng() % 320);
        const int end = std::min(320, x + 1 + static_cast<int>(rng() % 60));
        for (int c = x; c < end; ++c) p.pixels[y * 320 + c] = static_cast<uint8_t>(rng() % 16);
      }
      break;
    case Change::kWholeRows:
      for (int y : {0, 37, 38, 120, 199})
        for (int x = 0; x < 320; ++x) poke(x, y);
      break;
    case Change::kPalette:  // a register every block uses
      p.dac[3 * 5] = static_cast<uint8_t>((p.dac[3 * 5] + 17) % 64);
      break;
    case Change::kRareColour:  // a register of the specks alone
      p.dac[3 * 101 + 1] = static_cast<uint8_t>((p.dac[3 * 101 + 1] + 9) % 64);
      break;
    case Change::kManyBands:  // more bands than a Draw reports: they merge
      for (int y = 1; y < 200; y += 6) {
        const int x = (y / 6) % 2 ? 2 : 300;
        for (int c = x; c < x + 9; ++c) poke(c, y);
      }
      break;
  }
}

// Drawing only the changed spans onto the frame before gives exactly the
// pixels of drawing the new frame whole, with either kernel and streamed
// past the cache (rows of every alignment: the pitch is odd), at every size
// a window or a video can have; and it writes nothing outside the
// rectangles it reports.
TEST(SharpScaler, DrawingTheChangedSpansEqualsAWholeDrawAtEveryLayout) {
  const std::vector<picture::Layout> layouts = EveryLayout();
  ASSERT_GT(layouts.size(), 50u);
  std::mt19937 rng(18);
  for (const picture::Layout& l : layouts) {
    const int w = l.picture.w, h = l.picture.h, pitch = w + 3;
    const std::string where = std::to_string(w) + "x" + std::to_string(h) + " at " +
                              std::to_string(l.scale_x) + "x" + std::to_string(l.scale_y);
    SharpScaler fastest, portable(SharpScaler::Kernels::kPortable),
        streamed(SharpScaler::Kernels::kFastest, SharpScaler::Destination::kStreamed);
    fastest.Configure(w, h, l.scale_x, l.scale_y);
    portable.Configure(w, h, l.scale_x, l.scale_y);
    streamed.Configure(w, h, l.scale_x, l.scale_y);
    pc::Picture p = IndexedPicture(rng);
    picture::ChangeTracker tracker;
    tracker.Update(p);
    std::vector<uint32_t> shown(static_cast<std::size_t>(pitch) * h), whole(shown.size()), part(shown.size());
    fastest.Draw(tracker.Argb(), RowSpans::Whole(), shown.data(), pitch);
    tracker.ClearChanges();
    for (Change change : {Change::kEdgePixels, Change::kSpans, Change::kWholeRows, Change::kPalette,
                          Change::kRareColour, Change::kManyBands}) {
      Apply(change, p, rng);
      ASSERT_TRUE(tracker.Update(p));
      fastest.Draw(tracker.Argb(), RowSpans::Whole(), whole.data(), pitch);
      for (SharpScaler* scaler : {&fastest, &portable, &streamed}) {
        // The frame before without its alpha: a pixel drawn has it again.
        for (std::size_t i = 0; i < part.size(); ++i) part[i] = shown[i] & 0x00FFFFFFu;
        const SharpScaler::Drawn drawn = scaler->Draw(tracker.Argb(), tracker.Changes(), part.data(), pitch);
        ASSERT_LE(drawn.count, SharpScaler::kMaxRects);
        for (int i = 0; i < drawn.count; ++i) {
          const picture::Rect& r = drawn.rects[i];
          ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.w > 0 && r.h > 0 && r.x + r.w <= w && r.y + r.h <= h)
              << where;
          for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x) {
              uint32_t& v = part[static_cast<std::size_t>(y) * pitch + x];
              v = (v & 0x00FFFFFFu) | 0x01000000u;
            }
        }
        // Left with its alpha: a pixel drawn outside every rectangle.
        const auto outside =
            std::count_if(part.begin(), part.end(), [](uint32_t v) { return v >> 24 == 0xFF; });
        ASSERT_EQ(outside, 0) << where;
        for (std::size_t i = 0; i < part.size(); ++i)
          part[i] = (part[i] & 0x00FFFFFFu) | (shown[i] & 0xFF000000u);
        ASSERT_TRUE(part == whole) << where << ", change " << static_cast<int>(change)
                                   << (scaler == &fastest    ? ", fastest"
                                       : scaler == &portable ? ", portable"
                                                             : ", streamed");
      }
      shown.swap(whole);
      tracker.ClearChanges();
    }
  }
}

}  // namespace
