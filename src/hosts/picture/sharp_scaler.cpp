#include "hosts/picture/sharp_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <tmmintrin.h>
#endif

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

// The portable kernels: the reference for the SSE2 ones, and the only ones
// where the target has none (WebAssembly).
namespace portable {

// Columns [from, to) of each; out's too.
void BlendRow(const uint32_t* a, const uint32_t* b, int weight, int from, int to, uint32_t* out) {
  for (int x = from; x < to; ++x) out[x] = Blend(a[x], b[x], weight);
}

// Source columns [from, to) to output columns [from, to) * kScale.
template <int kScale>
void Widen(const uint32_t* source_row, int from, int to, uint32_t* out) {
  out += from * kScale;
  for (int x = from; x < to; ++x) {
    for (int i = 0; i < kScale; ++i) out[i] = source_row[x];
    out += kScale;
  }
}

// A weight of 0 blends a pixel with itself, which gives it back unchanged.
void Columns(const uint32_t* row, const int32_t* a, const int32_t* b, const uint16_t* weight, int width,
             uint32_t* out) {
  for (int x = 0; x < width; ++x) out[x] = Blend(row[a[x]], row[b[x]], weight[x]);
}

}  // namespace portable

#if defined(__SSE2__)
namespace sse2 {

// Blend's arithmetic on four pixels, each channel in a 16-bit lane: a * (256
// - w) + b * w + 128 stays below 65536, so the lanes never overflow and every
// pixel equals Blend's. weight_lo holds the weights of pixels 0 and 1, four
// lanes each, weight_hi those of pixels 2 and 3.
inline __m128i Blend4(__m128i a, __m128i b, __m128i weight_lo, __m128i weight_hi) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi16(256), half = _mm_set1_epi16(128);
  const __m128i inv_lo = _mm_sub_epi16(full, weight_lo), inv_hi = _mm_sub_epi16(full, weight_hi);
  __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), inv_lo),
                             _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), weight_lo));
  __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), inv_hi),
                             _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), weight_hi));
  lo = _mm_srli_epi16(_mm_add_epi16(lo, half), 8);
  hi = _mm_srli_epi16(_mm_add_epi16(hi, half), 8);
  return _mm_or_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(static_cast<int>(0xFF000000u)));
}

inline __m128i Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// As portable's, with from and to multiples of 4.
void BlendRow(const uint32_t* a, const uint32_t* b, int weight, int from, int to, uint32_t* out) {
  const __m128i w = _mm_set1_epi16(static_cast<int16_t>(weight));
  for (int x = from; x < to; x += 4) Store(out + x, Blend4(Load(a + x), Load(b + x), w, w));
}

// A store, or with kStream one that bypasses the cache (p 16-byte aligned):
// for a window's pixels, which the display server reads next from another
// core, so that the cache neither fetches their old contents first nor
// keeps lines nobody here reads again.
template <bool kStream>
inline void Put(uint32_t* p, __m128i v) {
  if constexpr (kStream)
    _mm_stream_si128(reinterpret_cast<__m128i*>(p), v);
  else
    Store(p, v);
}

// As portable's, with from and to multiples of 4.
template <int kScale, bool kStream>
void Widen(const uint32_t* source_row, int from, int to, uint32_t* out) {
  out += from * kScale;
  for (int x = from; x < to; x += 4, out += 4 * kScale) {
    const __m128i v = Load(source_row + x);
    if constexpr (kScale == 2) {
      Put<kStream>(out, _mm_unpacklo_epi32(v, v));
      Put<kStream>(out + 4, _mm_unpackhi_epi32(v, v));
    } else if constexpr (kScale == 3) {
      Put<kStream>(out, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 0, 0)));
      Put<kStream>(out + 4, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 2, 1, 1)));
      Put<kStream>(out + 8, _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 2)));
    } else {
      static_assert(kScale == 4);
      Put<kStream>(out, _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 0, 0, 0)));
      Put<kStream>(out + 4, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 1, 1, 1)));
      Put<kStream>(out + 8, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 2, 2, 2)));
      Put<kStream>(out + 12, _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 3)));
    }
  }
}

void Columns(const uint32_t* row, const int32_t* a, const int32_t* b, const uint16_t* weight, int width,
             uint32_t* out) {
  int x = 0;
  for (; x + 4 <= width; x += 4) {
    // SSE2 has no gather: the taps' pixels are loaded one by one.
    const __m128i pa = _mm_set_epi32(static_cast<int>(row[a[x + 3]]), static_cast<int>(row[a[x + 2]]),
                                     static_cast<int>(row[a[x + 1]]), static_cast<int>(row[a[x]]));
    const __m128i pb = _mm_set_epi32(static_cast<int>(row[b[x + 3]]), static_cast<int>(row[b[x + 2]]),
                                     static_cast<int>(row[b[x + 1]]), static_cast<int>(row[b[x]]));
    const __m128i w = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(weight + x));
    const __m128i pairs = _mm_unpacklo_epi16(w, w);  // w0 w0 w1 w1 w2 w2 w3 w3
    Store(out + x, Blend4(pa, pb, _mm_unpacklo_epi32(pairs, pairs), _mm_unpackhi_epi32(pairs, pairs)));
  }
  portable::Columns(row, a + x, b + x, weight + x, width - x, out + x);
}

bool Aligned(const uint32_t* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }

}  // namespace sse2
#endif

#if defined(__x86_64__)
// SSSE3 (every x86-64 processor since 2011, looked for at run time): a group
// of four output pixels takes what it reads out of two windows of four
// neighbouring pixels, with one byte shuffle each, where SSE2 loads every
// pixel alone.
namespace ssse3 {

__attribute__((target("ssse3"))) inline __m128i Shuffle(const uint32_t* window, const uint8_t (&lanes)[16]) {
  return _mm_shuffle_epi8(sse2::Load(window), _mm_load_si128(reinterpret_cast<const __m128i*>(lanes)));
}

// Two pixels' channels, in 16-bit lanes, each blended from its two taps.
__attribute__((target("ssse3"))) inline __m128i BlendPairs(const uint32_t* window, const uint8_t (&lanes)[16],
                                                           const uint8_t (&weights)[16]) {
  const __m128i taps = _mm_xor_si128(Shuffle(window, lanes), _mm_set1_epi8(-128));
  const __m128i sums = _mm_maddubs_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(weights)), taps);
  // And Blend's rounding.
  return _mm_srli_epi16(_mm_add_epi16(sums, _mm_set1_epi16(static_cast<int16_t>(256 * 128 + 128))), 8);
}

// Groups [first, end) of four taps, into out from group first's: window 0
// holds pixels 0 and 1's two taps, each channel's a and b side by side,
// window 1 those of pixels 2 and 3. Blend's arithmetic with one multiply-add
// for each channel: made signed, a - 128 and b - 128 weighed by 256 - w and
// w lie within 16 bits (at most 256 * 128 either way), and adding 256 * 128
// back gives a * (256 - w) + b * w, as Blend sums it. A weight of 0 reads a
// alone, weighed 128 and 128.
__attribute__((target("ssse3"))) void ShuffledColumns(const uint32_t* row, const int32_t* from0,
                                                      const int32_t* from1, const uint8_t (*lanes0)[16],
                                                      const uint8_t (*lanes1)[16],
                                                      const uint8_t (*weights0)[16],
                                                      const uint8_t (*weights1)[16], int first, int end,
                                                      uint32_t* out) {
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  for (int g = first; g < end; ++g) {
    const __m128i low = BlendPairs(row + from0[g], lanes0[g], weights0[g]);
    const __m128i high = BlendPairs(row + from1[g], lanes1[g], weights1[g]);
    sse2::Store(out + 4 * (g - first), _mm_or_si128(_mm_packus_epi16(low, high), opaque));
  }
}

// Groups [first, end) of four output columns, into out from group first's,
// each a pixel of the row (window 0) or one already blended (window 1): the
// lanes of either that the other fills are zero. Blend gives every pixel an
// opaque alpha, and so do these.
__attribute__((target("ssse3"))) void PickedColumns(const uint32_t* row, const uint32_t* blends,
                                                    const int32_t* from_row, const int32_t* from_blends,
                                                    const uint8_t (*lanes_row)[16],
                                                    const uint8_t (*lanes_blends)[16], int first, int end,
                                                    uint32_t* out) {
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  for (int g = first; g < end; ++g) {
    const __m128i pixels = Shuffle(row + from_row[g], lanes_row[g]);
    const __m128i blended = Shuffle(blends + from_blends[g], lanes_blends[g]);
    sse2::Store(out + 4 * (g - first), _mm_or_si128(_mm_or_si128(pixels, blended), opaque));
  }
}

}  // namespace ssse3
#endif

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
        stream ? sse2::Widen<2, true>(source_row, from, to, out)
               : sse2::Widen<2, false>(source_row, from, to, out);
        return;
      case 3:
        stream ? sse2::Widen<3, true>(source_row, from, to, out)
               : sse2::Widen<3, false>(source_row, from, to, out);
        return;
      case 4:
        stream ? sse2::Widen<4, true>(source_row, from, to, out)
               : sse2::Widen<4, false>(source_row, from, to, out);
        return;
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
    case 2: portable::Widen<2>(source_row, from, to, out); return;
    case 3: portable::Widen<3>(source_row, from, to, out); return;
    case 4: portable::Widen<4>(source_row, from, to, out); return;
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
