// Sharp scaling done on the CPU: for the recorder's video, and for a window
// whose only OpenGL is a software rasteriser (a virtual machine, Xvfb), where
// it is several times cheaper than asking the rasteriser to do the same two
// passes. The result is the GPU path's: nearest-neighbour to the whole-pixel
// scale, then a linear fit to the area; and only the output pixels that read
// a changed source pixel are redrawn.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/host.h"
#include "hosts/picture/layout.h"
#include "hosts/picture/row_spans.h"

namespace picture {

class SharpScaler {
 public:
  // Which code does the work: the SSE2 kernels where the compiler targets
  // them (every x86-64), with SSSE3's byte shuffle for the widths of the tap
  // table where the processor has it, or the portable loops (the web build,
  // and the tests that hold both to the same pixels). kFastest is the
  // portable path where there is no SSE2.
  enum class Kernels { kFastest, kPortable };
  // Where the output goes next: read back here (the recorder's video), or
  // sent to a display server that reads it on another core (a window). The
  // SSE2 kernels write the latter past the cache where a row is widened by 2,
  // 3 or 4 and 16-byte aligned; the pixels are the same.
  enum class Destination { kCached, kStreamed };
  explicit SharpScaler(Kernels kernels = Kernels::kFastest, Destination destination = Destination::kCached);

  // The area to fill (the picture's 4:3 rectangle) and the whole-pixel scales.
  void Configure(int width, int height, int scale_x, int scale_y);

  // What a Draw wrote: a few rectangles of output pixels relative to out,
  // top to bottom, which may overlap. Rows whose spans overlap make one
  // band; past kMaxRects the two neighbours whose union adds the least area
  // are merged, so that a host sends a handful of rectangles a frame.
  static constexpr int kMaxRects = 16;
  struct Drawn {
    int count = 0;
    Rect rects[kMaxRects];
    bool Empty() const { return count == 0; }
    Rect Bounds() const;  // the one rectangle holding them all; empty for none
  };
  // Draws into out (ARGB, pitch in pixels) every output pixel whose taps read
  // a source pixel in `changed`; source is the picture in ARGB (colours.h).
  // Each output pixel reads two neighbouring source pixels across and two
  // down, so a changed source pixel redraws the output pixels on either side
  // of its own; spans are widened to whole groups of four source columns
  // (the SSE2 kernels' step), pixels that come out as before. Nothing outside
  // the returned rectangles is written.
  Drawn Draw(const uint32_t* source, const RowSpans& changed, uint32_t* out, int pitch);

 private:
  // One output pixel (or row) reads source a and b, with b's weight out of 256.
  struct Tap {
    int a, b, weight;
  };
  static std::vector<Tap> Taps(int out_size, int source_size, int scale);
  // Output columns [first, end) of one row from source columns [from, to)
  // (multiples of 4) of source_row: the columns those read, and no others
  // (the picking kernel's blends_ is its scratch).
  void ExpandRow(const uint32_t* source_row, int from, int to, int first, int end, uint32_t* out);
  // Source columns [from, to) (multiples of 4) of two rows blended.
  void BlendRows(const uint32_t* a, const uint32_t* b, int weight, int from, int to, uint32_t* out) const;

  // A row of taps: each makes one pixel out of one or two of a row's.
  struct TapTable {
    std::vector<int32_t> a, b;
    std::vector<uint16_t> weight;  // 0 reads a alone
    void Add(const Tap& tap);
  };
  // For the shuffle kernels, groups of four pixels each made out of two
  // windows of four neighbouring pixels by byte shuffles: window 0 starts at
  // from0[g] and window 1 at from1[g] (from0 -1: the group's pixels lie
  // further apart, and another kernel draws it), and lanes0/lanes1 pick
  // bytes out of them (0x80: a zero).
  struct alignas(16) Lanes {
    uint8_t bytes[16] = {};
  };
  struct Shuffles {
    std::vector<int32_t> from0, from1;
    std::vector<Lanes> lanes0, lanes1;
    // Blends only: the two weights (256 - w, w) of each channel's two taps
    // as bytes, of the group's pixels 0 and 1 (weights0) and 2 and 3.
    std::vector<Lanes> weights0, weights1;
    // For each group, the end of the run of groups from it that the
    // shuffles serve (the group itself when they do not); made by EndRuns.
    std::vector<int32_t> served_to;
    void EndRuns();
    bool Empty() const { return from0.empty(); }
  };
  // A table's groups of four taps, served where the taps of pixels 0 and 1
  // lie among four neighbouring source pixels, and those of 2 and 3 too.
  static Shuffles GroupTaps(const TapTable& taps);
  // Taps [first, end) of a table into out[first, end): the groups the
  // shuffles serve by the shuffle kernel, the rest by SSE2's.
  static void Shuffled(const TapTable& taps, const Shuffles& groups, const uint32_t* row, int first, int end,
                       uint32_t* out);
  // Taps [first, end) of a table into out[first, end) by SSE2's kernel.
  static void Unshuffled(const TapTable& taps, const uint32_t* row, int first, int end, uint32_t* out);
  // Output columns [first, end) of a row of the tap table by the picking
  // kernel (picks_ not empty).
  void Picked(const uint32_t* row, int first, int end, uint32_t* out);

  bool simd_ = false;
  bool shuffles_ = false;  // SSSE3's byte shuffle, for the tap table's widths
  bool streamed_ = false;
  bool stream_rows_ = false;  // streamed, and at a whole scale of 2 to 4 across
  int width_ = 0, height_ = 0;
  // Each output column's taps.
  TapTable columns_;
  // Where at most half the columns of the tap table blend (a whole scale of
  // 2 or more across, and most columns copy a source pixel): those columns
  // alone are blended into blends_, then each group of four output columns
  // picked out of the row's pixels (window 0) and blends_ (window 1).
  // blends_before_[x] counts the blended columns left of output column x,
  // and blend_taps_ holds theirs, in whole groups of four.
  Shuffles picks_;
  std::vector<int32_t> blends_before_;
  TapTable blend_taps_;
  Shuffles blend_groups_;
  std::vector<uint32_t> blends_;
  // Otherwise (most columns blend), with SSSE3, the column table's groups.
  Shuffles column_groups_;
  int whole_width_scale_ = 0;  // width_ / 320 when the columns need no blending
  // For each source column c (0 to 320): the first output column whose taps
  // reach c or beyond, and the first whose taps both lie at c or beyond; the
  // output columns that read source columns [from, to) are
  // [reaches_[from], beyond_[to]).
  std::vector<int> reaches_, beyond_;
  std::vector<Tap> rows_;
  // Draw's own, for each output row: the source columns [from, to) it reads
  // and the output columns [first, end) it draws (none when first >= end).
  struct RowColumns {
    int from = 0, to = 0, first = 0, end = 0;
  };
  std::vector<RowColumns> row_columns_;
  uint32_t blended_[pc::kScreenWidth] = {};
};

}  // namespace picture
