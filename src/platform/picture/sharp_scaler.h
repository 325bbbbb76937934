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

  // Neighbouring output columns that read the same taps, as one run: at a
  // whole scale most runs are a source pixel repeated scale_x times.
  struct Run {
    Tap tap;
    int count;
  };

  int width_ = 0, height_ = 0;
  std::vector<Run> column_runs_;
  int whole_width_scale_ = 0;  // width_ / 320 when the columns need no blending
  std::vector<Tap> rows_;
  uint32_t blended_[pc::kScreenWidth] = {};
};

}  // namespace picture
