// The SSE2 kernels (every x86-64 processor): four pixels at a time, each
// pixel as the portable kernels make it.
#include "hosts/picture/scaler_kernels.h"

#if defined(__SSE2__)
namespace picture {
namespace sse2 {

namespace {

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

}  // namespace

// As portable's, with from and to multiples of 4.
void BlendRow(const uint32_t* a, const uint32_t* b, int weight, int from, int to, uint32_t* out) {
  const __m128i w = _mm_set1_epi16(static_cast<int16_t>(weight));
  for (int x = from; x < to; x += 4) Store(out + x, Blend4(Load(a + x), Load(b + x), w, w));
}

namespace {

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

template <int kScale, bool kStream>
void WidenBy(const uint32_t* source_row, int from, int to, uint32_t* out) {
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

}  // namespace

void Widen(int scale, bool stream, const uint32_t* source_row, int from, int to, uint32_t* out) {
  switch (scale) {
    case 2:
      stream ? WidenBy<2, true>(source_row, from, to, out) : WidenBy<2, false>(source_row, from, to, out);
      return;
    case 3:
      stream ? WidenBy<3, true>(source_row, from, to, out) : WidenBy<3, false>(source_row, from, to, out);
      return;
    default:
      stream ? WidenBy<4, true>(source_row, from, to, out) : WidenBy<4, false>(source_row, from, to, out);
      return;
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

}  // namespace sse2
}  // namespace picture
#endif
