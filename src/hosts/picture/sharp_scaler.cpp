#include "hosts/picture/sharp_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "hosts/picture/scaler_kernels.h"

namespace picture {
namespace {

// The first of four neighbouring entries, none at or past limit, that hold
// every one of at (-1: none to hold), or -1 when they lie further apart.
int Window(const int (&at)[4], int limit) {
  int low = INT32_MAX, high = -1;
  for (int v : at)
    if (v >= 0) low = std::min(low, v), high = std::max(high, v);
  if (high < 0) return 0;
  const int from = std::min(low, limit - 4);
  return from >= 0 && high - from <= 3 ? from : -1;
}

// The byte that takes channel k of entry `at` out of a window from `from`
// (-1: a zero).
uint8_t Lane(int at, int from, std::size_t k) {
  return at < 0 || from < 0 ? 0x80 : static_cast<uint8_t>(4 * (at - from) + static_cast<int>(k));
}

}  // namespace

SharpScaler::SharpScaler(Kernels kernels, Destination destination) {
#if defined(__SSE2__)
  simd_ = kernels == Kernels::kFastest;
  streamed_ = simd_ && destination == Destination::kStreamed;
#if defined(__x86_64__)
  // Before main (a scaler made statically) the processor's features are
  // known only once asked for.
  __builtin_cpu_init();
  shuffles_ = simd_ && __builtin_cpu_supports("ssse3");
#endif
#else
  (void)kernels;
  (void)destination;
#endif
}

std::vector<SharpScaler::Tap> SharpScaler::Taps(int out_size, int source_size, int scale) {
  // Linear filtering of the scaled picture (source_size * scale texels) at
  // each output pixel's centre, as a GPU samples a texture; the two texels
  // it reads belong to source pixels texel / scale.
  std::vector<Tap> taps(static_cast<std::size_t>(out_size));
  const int texels = source_size * scale;
  for (int i = 0; i < out_size; ++i) {
    const double u = (i + 0.5) * texels / out_size - 0.5;
    const double base = std::floor(u);
    const int t0 = std::clamp(static_cast<int>(base), 0, texels - 1);
    const int t1 = std::clamp(static_cast<int>(base) + 1, 0, texels - 1);
    int weight = static_cast<int>(std::lround((u - base) * 256));
    Tap tap{t0 / scale, t1 / scale, weight};
    if (tap.a == tap.b || weight == 0)
      tap = {tap.a, tap.a, 0};
    else if (weight == 256)
      tap = {tap.b, tap.b, 0};
    taps[static_cast<std::size_t>(i)] = tap;
  }
  return taps;
}

void SharpScaler::TapTable::Add(const Tap& tap) {
  a.push_back(tap.a);
  b.push_back(tap.b);
  weight.push_back(static_cast<uint16_t>(tap.weight));
}

void SharpScaler::Shuffles::EndRuns() {
  served_to.assign(from0.size(), 0);
  for (std::size_t g = from0.size(), end = g; g-- > 0;) {
    if (from0[g] < 0) end = g;
    served_to[g] = static_cast<int32_t>(end);
  }
}

SharpScaler::Shuffles SharpScaler::GroupTaps(const TapTable& taps) {
  Shuffles groups;
  for (std::size_t g = 0; 4 * g + 4 <= taps.a.size(); ++g) {
    std::size_t x = 4 * g;
    int window[2] = {};
    Lanes lanes[2], weights[2];
    for (int half = 0; half < 2; ++half, x += 2) {
      const int at[4] = {taps.a[x], taps.b[x], taps.a[x + 1], taps.b[x + 1]};
      window[half] = Window(at, pc::kScreenWidth);
      for (std::size_t i = 0; i < 2; ++i) {
        const int w = taps.weight[x + i];
        for (std::size_t k = 0; k < 4; ++k) {
          uint8_t* lane = lanes[half].bytes + 8 * i + 2 * k;
          uint8_t* weight = weights[half].bytes + 8 * i + 2 * k;
          lane[0] = Lane(at[2 * i], window[half], k);
          lane[1] = Lane(at[2 * i + 1], window[half], k);
          weight[0] = static_cast<uint8_t>(w == 0 ? 128 : 256 - w);
          weight[1] = static_cast<uint8_t>(w == 0 ? 128 : w);
        }
      }
    }
    groups.from0.push_back(window[0] < 0 || window[1] < 0 ? -1 : window[0]);
    groups.from1.push_back(window[1]);
    groups.lanes0.push_back(lanes[0]);
    groups.lanes1.push_back(lanes[1]);
    groups.weights0.push_back(weights[0]);
    groups.weights1.push_back(weights[1]);
  }
  groups.EndRuns();
  return groups;
}

void SharpScaler::Configure(int width, int height, int scale_x, int scale_y) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  columns_ = {};
  for (const Tap& t : Taps(width_, pc::kScreenWidth, std::max(1, scale_x))) columns_.Add(t);
  whole_width_scale_ = width_ % pc::kScreenWidth == 0 && width_ / pc::kScreenWidth == std::max(1, scale_x)
                           ? width_ / pc::kScreenWidth
                           : 0;
  rows_ = Taps(height_, pc::kScreenHeight, std::max(1, scale_y));
  row_columns_.assign(static_cast<std::size_t>(height_), RowColumns{});
  // The shuffle kernels' tables, for the widths ExpandRow gives the tap
  // table (no whole scale of 1 to 4).
  picks_ = {};
  blend_taps_ = {};
  blend_groups_ = {};
  column_groups_ = {};
  blends_before_.clear();
  if (shuffles_ && (whole_width_scale_ == 0 || whole_width_scale_ > 4)) {
    blends_before_.assign(static_cast<std::size_t>(width_) + 1, 0);
    for (std::size_t x = 0; x < static_cast<std::size_t>(width_); ++x) {
      blends_before_[x + 1] = blends_before_[x];
      if (columns_.weight[x] == 0) continue;
      ++blends_before_[x + 1];
      blend_taps_.Add({columns_.a[x], columns_.b[x], columns_.weight[x]});
    }
    const int blends = blends_before_.back();
    if (2 * blends <= width_) {
      // Picking pays where at least half the columns copy a source pixel:
      // each group of four output columns costs two shuffles, where a blend
      // costs those and the arithmetic. The blends come in whole groups
      // (the last one's spare taps repeat its last), and the picks' window
      // of four may reach past the last.
      while (blend_taps_.a.size() % 4 != 0)
        blend_taps_.Add({blend_taps_.a.back(), blend_taps_.b.back(), blend_taps_.weight.back()});
      blend_groups_ = GroupTaps(blend_taps_);
      blends_.assign(blend_taps_.a.size() + 4, 0);
      for (std::size_t g = 0; 4 * g + 4 <= static_cast<std::size_t>(width_); ++g) {
        int pixel[4], blend[4];
        for (std::size_t i = 0; i < 4; ++i) {
          const std::size_t x = 4 * g + i;
          pixel[i] = columns_.weight[x] == 0 ? columns_.a[x] : -1;
          blend[i] = columns_.weight[x] == 0 ? -1 : blends_before_[x];
        }
        const int from_pixels = Window(pixel, pc::kScreenWidth);
        const int from_blends = Window(blend, static_cast<int>(blends_.size()));
        Lanes lanes[2];
        for (std::size_t i = 0; i < 4; ++i)
          for (std::size_t k = 0; k < 4; ++k) {
            lanes[0].bytes[4 * i + k] = Lane(pixel[i], from_pixels, k);
            lanes[1].bytes[4 * i + k] = Lane(blend[i], from_blends, k);
          }
        picks_.from0.push_back(from_pixels < 0 || from_blends < 0 ? -1 : from_pixels);
        picks_.from1.push_back(from_blends);
        picks_.lanes0.push_back(lanes[0]);
        picks_.lanes1.push_back(lanes[1]);
      }
      picks_.EndRuns();
    } else {
      blend_taps_ = {};
      blends_before_.clear();
      column_groups_ = GroupTaps(columns_);
    }
  }
  // Only where widening is all the work: a row of the tap table costs
  // several copies, and its repeats are cheaper copied back than made again.
  stream_rows_ = streamed_ && whole_width_scale_ >= 2 && whole_width_scale_ <= 4;
  // The taps only grow from left to right, and the two of a column are
  // neighbours: the columns reading a range of source columns are one run.
  reaches_.assign(pc::kScreenWidth + 1, width_);
  beyond_.assign(pc::kScreenWidth + 1, width_);
  for (int c = 0, x = 0; c <= pc::kScreenWidth; ++c) {
    while (x < width_ && columns_.b[static_cast<std::size_t>(x)] < c) ++x;
    reaches_[static_cast<std::size_t>(c)] = x;
  }
  for (int c = 0, x = 0; c <= pc::kScreenWidth; ++c) {
    while (x < width_ && columns_.a[static_cast<std::size_t>(x)] < c) ++x;
    beyond_[static_cast<std::size_t>(c)] = x;
  }
}

void SharpScaler::ExpandRow(const uint32_t* source_row, int from, int to, int first, int end, uint32_t* out) {
  // The common window widths are whole multiples of 320: no blending across.
  if (whole_width_scale_ == 1) {
    std::memcpy(out + from, source_row + from, static_cast<std::size_t>(to - from) * 4);
    return;
  }
  const std::size_t at = static_cast<std::size_t>(first);
#if defined(__SSE2__)
  if (simd_) {
    // Widening keeps a row's alignment: from * scale pixels is a multiple of 4.
    const bool stream = stream_rows_ && sse2::Aligned(out);
    switch (whole_width_scale_) {
      case 2:
      case 3:
      case 4: sse2::Widen(whole_width_scale_, stream, source_row, from, to, out); return;
      default:
        if (!picks_.Empty()) {
          Picked(source_row, first, end, out);
          return;
        }
        Shuffled(columns_, column_groups_, source_row, first, end, out);
        return;
    }
  }
#endif
  switch (whole_width_scale_) {
    case 2:
    case 3:
    case 4: portable::Widen(whole_width_scale_, source_row, from, to, out); return;
    default:
      portable::Columns(source_row, columns_.a.data() + at, columns_.b.data() + at,
                        columns_.weight.data() + at, end - first, out + first);
      return;
  }
}

namespace {

// Columns [first, end) of out: the groups of four that a table of shuffles
// serves by served(first group, end group, where the first goes), in runs;
// every other column by other(first, end). A served group that first or end
// cuts is made whole aside, and its columns in the range copied.
template <class Served, class Other>
void InGroups(const std::vector<int32_t>& served_to, int first, int end, uint32_t* out, Served served,
              Other other) {
  if (served_to.empty()) {
    other(first, end);
    return;
  }
  auto part = [&](int from, int to) {
    if (from >= to) return;
    const int g = from / 4;
    if (static_cast<std::size_t>(g) >= served_to.size() || served_to[static_cast<std::size_t>(g)] == g) {
      other(from, to);
      return;
    }
    alignas(16) uint32_t four[4];
    served(g, g + 1, four);
    std::copy(four + (from - 4 * g), four + (to - 4 * g), out + from);
  };
  const int g_first = (first + 3) / 4, g_end = end / 4;
  if (g_first > g_end) {  // within one group
    part(first, end);
    return;
  }
  part(first, 4 * g_first);
  for (int g = g_first; g < g_end;) {
    const int run = std::min(g_end, static_cast<int>(served_to[static_cast<std::size_t>(g)]));
    if (run > g) {
      served(g, run, out + 4 * g);
      g = run;
    } else {
      other(4 * g, 4 * g + 4);
      ++g;
    }
  }
  part(4 * g_end, end);
}

}  // namespace

void SharpScaler::Unshuffled(const TapTable& taps, const uint32_t* row, int first, int end, uint32_t* out) {
#if defined(__SSE2__)
  if (first >= end) return;
  const std::size_t at = static_cast<std::size_t>(first);
  sse2::Columns(row, taps.a.data() + at, taps.b.data() + at, taps.weight.data() + at, end - first,
                out + first);
#else
  (void)taps, (void)row, (void)first, (void)end, (void)out;
#endif
}

void SharpScaler::Shuffled(const TapTable& taps, const Shuffles& groups, const uint32_t* row, int first,
                           int end, uint32_t* out) {
#if defined(__x86_64__)
  InGroups(
      groups.served_to, first, end, out,
      [&](int from, int to, uint32_t* at) {
        ssse3::ShuffledColumns(row, groups.from0.data(), groups.from1.data(), &groups.lanes0[0].bytes,
                               &groups.lanes1[0].bytes, &groups.weights0[0].bytes, &groups.weights1[0].bytes,
                               from, to, at);
      },
      [&](int from, int to) { Unshuffled(taps, row, from, to, out); });
#else
  (void)groups;
  Unshuffled(taps, row, first, end, out);
#endif
}

void SharpScaler::Picked(const uint32_t* row, int first, int end, uint32_t* out) {
#if defined(__x86_64__)
  // The columns' blends first, in whole groups of their own.
  Shuffled(blend_taps_, blend_groups_, row, blends_before_[static_cast<std::size_t>(first)] & ~3,
           (blends_before_[static_cast<std::size_t>(end)] + 3) & ~3, blends_.data());
  InGroups(
      picks_.served_to, first, end, out,
      [&](int from, int to, uint32_t* at) {
        ssse3::PickedColumns(row, blends_.data(), picks_.from0.data(), picks_.from1.data(),
                             &picks_.lanes0[0].bytes, &picks_.lanes1[0].bytes, from, to, at);
      },
      [&](int from, int to) { Unshuffled(columns_, row, from, to, out); });
#else
  Unshuffled(columns_, row, first, end, out);
#endif
}

void SharpScaler::BlendRows(const uint32_t* a, const uint32_t* b, int weight, int from, int to,
                            uint32_t* out) const {
#if defined(__SSE2__)
  if (simd_) {
    sse2::BlendRow(a, b, weight, from, to, out);
    return;
  }
#endif
  portable::BlendRow(a, b, weight, from, to, out);
}

namespace {

Rect Union(const Rect& a, const Rect& b) {
  const int x = std::min(a.x, b.x), y = std::min(a.y, b.y);
  return {x, y, std::max(a.x + a.w, b.x + b.w) - x, std::max(a.y + a.h, b.y + b.h) - y};
}

int64_t Area(const Rect& r) { return int64_t{r.w} * r.h; }

}  // namespace

Rect SharpScaler::Drawn::Bounds() const {
  if (count == 0) return {};
  Rect all = rects[0];
  for (int i = 1; i < count; ++i) all = Union(all, rects[i]);
  return all;
}

SharpScaler::Drawn SharpScaler::Draw(const uint32_t* source, const RowSpans& changed, uint32_t* out,
                                     int pitch) {
  Drawn drawn;
  // A row of output joins the band above it when their columns overlap.
  auto add = [&drawn](int y, int first, int end) {
    if (drawn.count > 0) {
      Rect& last = drawn.rects[drawn.count - 1];
      if (last.y + last.h == y && first < last.x + last.w && end > last.x) {
        last = Union(last, Rect{first, y, end - first, 1});
        return;
      }
    }
    if (drawn.count == kMaxRects) {
      int best = 0;
      int64_t best_cost = INT64_MAX;
      for (int i = 0; i + 1 < drawn.count; ++i) {
        const Rect& a = drawn.rects[i];
        const Rect& b = drawn.rects[i + 1];
        const int64_t cost = Area(Union(a, b)) - Area(a) - Area(b);
        if (cost < best_cost) {
          best_cost = cost;
          best = i;
        }
      }
      drawn.rects[best] = Union(drawn.rects[best], drawn.rects[best + 1]);
      std::copy(drawn.rects + best + 2, drawn.rects + drawn.count, drawn.rects + best + 1);
      --drawn.count;
    }
    drawn.rects[drawn.count++] = Rect{first, y, end - first, 1};
  };
  // Each row's columns first, and its first output pixel asked for before
  // any row is drawn. A window's rows lie a page apart, and after the thread
  // has slept the walk of the page tables for each row's page is most of
  // what drawing waits for: one after the other as the rows are drawn,
  // overlapping when asked for together (the curve scroller's frame at
  // 960 x 720: 125 us drawn cold, 66 us with this).
  for (int y = 0; y < height_; ++y) {
    const Tap& t = rows_[static_cast<std::size_t>(y)];
    const Span s = Hull(changed[t.a], changed[t.b]);
    RowColumns& c = row_columns_[static_cast<std::size_t>(y)];
    c = {};
    if (s.Empty()) continue;
    // The source columns to read, in whole groups of four, and the output
    // columns that read them.
    c.from = s.first & ~3;
    c.to = std::min(pc::kScreenWidth, (s.end + 3) & ~3);
    c.first = reaches_[static_cast<std::size_t>(c.from)];
    c.end = beyond_[static_cast<std::size_t>(c.to)];
    if (c.first < c.end) __builtin_prefetch(out + static_cast<std::ptrdiff_t>(y) * pitch + c.first, 1);
  }
  const uint32_t* repeat = nullptr;  // the last output row drawn from one source row alone
  int repeat_source = -1;
  for (int y = 0; y < height_; ++y) {
    const Tap& t = rows_[static_cast<std::size_t>(y)];
    const auto [from, to, first, end] = row_columns_[static_cast<std::size_t>(y)];
    if (first >= end) continue;
    uint32_t* row = out + static_cast<std::ptrdiff_t>(y) * pitch;
    if (t.weight == 0) {
      // A row streamed past the cache is not read back: widened again.
      if (repeat != nullptr && repeat_source == t.a && !stream_rows_) {
        std::memcpy(row + first, repeat + first, static_cast<std::size_t>(end - first) * 4);
      } else {
        ExpandRow(source + t.a * pc::kScreenWidth, from, to, first, end, row);
      }
      repeat = row;
      repeat_source = t.a;
    } else {
      // Linear filtering is separable: blending the two source rows first
      // and widening the result gives the same pixels for a third of the
      // work. A blended column reads its neighbour on either side.
      BlendRows(source + t.a * pc::kScreenWidth, source + t.b * pc::kScreenWidth, t.weight,
                std::max(0, from - 4), std::min(pc::kScreenWidth, to + 4), blended_);
      ExpandRow(blended_, from, to, first, end, row);
    }
    add(y, first, end);
  }
#if defined(__SSE2__)
  // The streamed stores are seen by others before the frame is sent.
  if (stream_rows_) _mm_sfence();
#endif
  return drawn;
}

}  // namespace picture
