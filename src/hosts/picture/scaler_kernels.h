// The sharp scaler's kernels, one family a file: the portable loops, SSE2's
// (every x86-64 processor) and SSSE3's byte shuffles (looked for at run
// time). Every kernel gives the same pixels as the portable one; the scaler
// (sharp_scaler.cpp) picks which runs.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace picture {

// Branch-free, so that a row of it vectorises.
inline uint32_t Blend(uint32_t a, uint32_t b, int weight) {
  const uint32_t inv = static_cast<uint32_t>(256 - weight), w = static_cast<uint32_t>(weight);
  // Red and blue together, then green: 8 bits of headroom in each lane.
  const uint32_t rb = (((a & 0xFF00FF) * inv + (b & 0xFF00FF) * w + 0x800080) >> 8) & 0xFF00FF;
  const uint32_t g = (((a & 0x00FF00) * inv + (b & 0x00FF00) * w + 0x008000) >> 8) & 0x00FF00;
  return 0xFF000000u | rb | g;
}

namespace portable {

// Columns [from, to) of each; out's too.
void BlendRow(const uint32_t* a, const uint32_t* b, int weight, int from, int to, uint32_t* out);
// Source columns [from, to) to output columns [from, to) * scale (2 to 4).
void Widen(int scale, const uint32_t* source_row, int from, int to, uint32_t* out);
// Output column x blends row[a[x]] and row[b[x]] by weight[x], for x in [0, width).
void Columns(const uint32_t* row, const int32_t* a, const int32_t* b, const uint16_t* weight, int width,
             uint32_t* out);

}  // namespace portable

#if defined(__SSE2__)
namespace sse2 {

inline __m128i Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline bool Aligned(const uint32_t* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }

// As portable's, with from and to multiples of 4.
void BlendRow(const uint32_t* a, const uint32_t* b, int weight, int from, int to, uint32_t* out);
// As portable's, with from and to multiples of 4; with stream (out 16-byte
// aligned) the stores bypass the cache.
void Widen(int scale, bool stream, const uint32_t* source_row, int from, int to, uint32_t* out);
// As portable's.
void Columns(const uint32_t* row, const int32_t* a, const int32_t* b, const uint16_t* weight, int width,
             uint32_t* out);

}  // namespace sse2
#endif

#if defined(__x86_64__)
namespace ssse3 {

// Groups [first, end) of four taps, into out from group first's (see the file).
void ShuffledColumns(const uint32_t* row, const int32_t* from0, const int32_t* from1,
                     const uint8_t (*lanes0)[16], const uint8_t (*lanes1)[16], const uint8_t (*weights0)[16],
                     const uint8_t (*weights1)[16], int first, int end, uint32_t* out);
// Groups [first, end) of four output columns picked from the row and its
// blends, into out from group first's (see the file).
void PickedColumns(const uint32_t* row, const uint32_t* blends, const int32_t* from_row,
                   const int32_t* from_blends, const uint8_t (*lanes_row)[16],
                   const uint8_t (*lanes_blends)[16], int first, int end, uint32_t* out);

}  // namespace ssse3
#endif

}  // namespace picture
