#include "platform/picture/sharp_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace picture {
namespace {

// Branch-free, so that a row of it vectorises.
uint32_t Blend(uint32_t a, uint32_t b, int weight) {
  const uint32_t inv = static_cast<uint32_t>(256 - weight), w = static_cast<uint32_t>(weight);
  // Red and blue together, then green: 8 bits of headroom in each lane.
  const uint32_t rb = (((a & 0xFF00FF) * inv + (b & 0xFF00FF) * w + 0x800080) >> 8) & 0xFF00FF;
  const uint32_t g = (((a & 0x00FF00) * inv + (b & 0x00FF00) * w + 0x008000) >> 8) & 0x00FF00;
  return 0xFF000000u | rb | g;
}

}  // namespace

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

void SharpScaler::Configure(int width, int height, int scale_x, int scale_y) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  column_runs_.clear();
  for (const Tap& t : Taps(width_, pc::kScreenWidth, std::max(1, scale_x))) {
    Run* last = column_runs_.empty() ? nullptr : &column_runs_.back();
    if (last && last->tap.a == t.a && last->tap.b == t.b && last->tap.weight == t.weight)
      ++last->count;
    else
      column_runs_.push_back({t, 1});
  }
  whole_width_scale_ = width_ % pc::kScreenWidth == 0 && width_ / pc::kScreenWidth == std::max(1, scale_x)
                           ? width_ / pc::kScreenWidth
                           : 0;
  rows_ = Taps(height_, pc::kScreenHeight, std::max(1, scale_y));
}

namespace {

template <int kScale>
void Widen(const uint32_t* source_row, uint32_t* out) {
  for (int x = 0; x < pc::kScreenWidth; ++x) {
    for (int i = 0; i < kScale; ++i) out[i] = source_row[x];
    out += kScale;
  }
}

}  // namespace

void SharpScaler::ExpandRow(const uint32_t* source_row, uint32_t* out) const {
  // The common window widths are whole multiples of 320: no blending across.
  switch (whole_width_scale_) {
    case 1: std::memcpy(out, source_row, pc::kScreenWidth * 4); return;
    case 2: Widen<2>(source_row, out); return;
    case 3: Widen<3>(source_row, out); return;
    case 4: Widen<4>(source_row, out); return;
    default: break;
  }
  for (const Run& run : column_runs_) {
    const Tap& t = run.tap;
    const uint32_t v = t.weight == 0 ? source_row[t.a] : Blend(source_row[t.a], source_row[t.b], t.weight);
    for (int i = 0; i < run.count; ++i) *out++ = v;
  }
}

SharpScaler::Rows SharpScaler::Draw(const uint32_t* source, const bool* changed, uint32_t* out, int pitch) {
  Rows drawn{height_, 0};
  const uint32_t* repeat = nullptr;  // the last output row drawn from one source row alone
  int repeat_source = -1;
  for (int y = 0; y < height_; ++y) {
    const Tap& t = rows_[static_cast<std::size_t>(y)];
    if (!changed[t.a] && !changed[t.b]) continue;
    uint32_t* row = out + static_cast<std::ptrdiff_t>(y) * pitch;
    if (t.weight == 0) {
      if (repeat != nullptr && repeat_source == t.a) {
        std::memcpy(row, repeat, static_cast<std::size_t>(width_) * 4);
      } else {
        ExpandRow(source + t.a * pc::kScreenWidth, row);
      }
      repeat = row;
      repeat_source = t.a;
    } else {
      // Linear filtering is separable: blending the two source rows first
      // and widening the result gives the same pixels for a third of the work.
      const uint32_t* a = source + t.a * pc::kScreenWidth;
      const uint32_t* b = source + t.b * pc::kScreenWidth;
      for (int x = 0; x < pc::kScreenWidth; ++x) blended_[x] = Blend(a[x], b[x], t.weight);
      ExpandRow(blended_, row);
    }
    drawn.first = std::min(drawn.first, y);
    drawn.end = y + 1;
  }
  if (drawn.end == 0) drawn.first = 0;
  return drawn;
}

}  // namespace picture
