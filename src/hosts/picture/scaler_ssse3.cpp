// The SSSE3 kernels (every x86-64 processor since 2011, looked for at run time): a group
// of four output pixels takes what it reads out of two windows of four
// neighbouring pixels, with one byte shuffle each, where SSE2 loads every
// pixel alone.
#include "hosts/picture/scaler_kernels.h"

#if defined(__x86_64__)
#include <tmmintrin.h>

namespace picture {
namespace ssse3 {

__attribute__((target("ssse3"))) inline __m128i Shuffle(const uint32_t* window, const uint8_t (&lanes)[16]) {
  return _mm_shuffle_epi8(sse2::Load(window), _mm_load_si128(reinterpret_cast<const __m128i*>(lanes)));
}

namespace {

// Two pixels' channels, in 16-bit lanes, each blended from its two taps.
__attribute__((target("ssse3"))) inline __m128i BlendPairs(const uint32_t* window, const uint8_t (&lanes)[16],
                                                           const uint8_t (&weights)[16]) {
  const __m128i taps = _mm_xor_si128(Shuffle(window, lanes), _mm_set1_epi8(-128));
  const __m128i sums = _mm_maddubs_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(weights)), taps);
  // And Blend's rounding.
  return _mm_srli_epi16(_mm_add_epi16(sums, _mm_set1_epi16(static_cast<int16_t>(256 * 128 + 128))), 8);
}

}  // namespace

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
}  // namespace picture
#endif
