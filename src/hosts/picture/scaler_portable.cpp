// The portable kernels: the reference for the SIMD ones, and the only ones
// where the target has none (WebAssembly).
#include "hosts/picture/scaler_kernels.h"

namespace picture {
namespace portable {

void BlendRow(const uint32_t* a, const uint32_t* b, int weight, int from, int to, uint32_t* out) {
  for (int x = from; x < to; ++x) out[x] = Blend(a[x], b[x], weight);
}

namespace {

template <int kScale>
void WidenBy(const uint32_t* source_row, int from, int to, uint32_t* out) {
  out += from * kScale;
  for (int x = from; x < to; ++x) {
    for (int i = 0; i < kScale; ++i) out[i] = source_row[x];
    out += kScale;
  }
}

}  // namespace

void Widen(int scale, const uint32_t* source_row, int from, int to, uint32_t* out) {
  switch (scale) {
    case 2: WidenBy<2>(source_row, from, to, out); return;
    case 3: WidenBy<3>(source_row, from, to, out); return;
    default: WidenBy<4>(source_row, from, to, out); return;
  }
}

// A weight of 0 blends a pixel with itself, which gives it back unchanged.
void Columns(const uint32_t* row, const int32_t* a, const int32_t* b, const uint16_t* weight, int width,
             uint32_t* out) {
  for (int x = 0; x < width; ++x) out[x] = Blend(row[a[x]], row[b[x]], weight[x]);
}

}  // namespace portable

}  // namespace picture
