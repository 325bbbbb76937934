// Sharp scaling done on the CPU: for the recorder's video, and for a window
// whose only OpenGL is a software rasteriser (a virtual machine, Xvfb), where
// it is several times cheaper than asking the rasteriser to do the same two
// passes. The result is the GPU path's: nearest-neighbour to the whole-pixel
// scale, then a linear fit to the area; and only the rows whose source rows
// changed are redrawn.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/host.h"

namespace picture {

class SharpScaler {
 public:
  // Which code does the work: the SSE2 kernels where the compiler targets
  // them (every x86-64), or the portable loops (the web build, and the tests
  // that hold both to the same pixels). kFastest is the portable path where
  // there is no SSE2.
  enum class Kernels { kFastest, kPortable };
  explicit SharpScaler(Kernels kernels = Kernels::kFastest);

  // The area to fill (the picture's 4:3 rectangle) and the whole-pixel scales.
  void Configure(int width, int height, int scale_x, int scale_y);

  // Draws into out (ARGB, pitch in pixels) every output row that reads a
  // source row marked in `changed` (pc::kScreenHeight flags); source is the
  // picture in ARGB (colours.h).
  // Returns the output rows drawn as [first, end); first == end for none.
  struct Rows {
    int first = 0, end = 0;
  };
  Rows Draw(const uint32_t* source, const bool* changed, uint32_t* out, int pitch);

 private:
  // One output pixel (or row) reads source a and b, with b's weight out of 256.
  struct Tap {
    int a, b, weight;
  };
  static std::vector<Tap> Taps(int out_size, int source_size, int scale);
  void ExpandRow(const uint32_t* source_row, uint32_t* out) const;
  void BlendRows(const uint32_t* a, const uint32_t* b, int weight, uint32_t* out) const;

  bool simd_ = false;
  int width_ = 0, height_ = 0;
  // Each output column's taps, three arrays of width_ so that a kernel reads
  // them as vectors; a weight of 0 reads one source pixel unblended.
  std::vector<int32_t> column_a_, column_b_;
  std::vector<uint16_t> column_weight_;
  int whole_width_scale_ = 0;  // width_ / 320 when the columns need no blending
  std::vector<Tap> rows_;
  uint32_t blended_[pc::kScreenWidth] = {};
};

}  // namespace picture
