// The picture on a terminal's character cells: each cell shows two pixels,
// one above the other, as an upper half block (U+2580) in the top pixel's
// colour on the bottom pixel's. A cell is about twice as tall as wide, so
// each of those pixels is about square, and the picture keeps its 4:3 in
// cols x 2 rows of them.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/host.h"

namespace picture {

// Where the picture goes on a terminal of cols x rows cells: a 4:3 area as
// large as fits, centred, in whole cells (an even number of pixels high).
struct CellArea {
  int col = 0, row = 0;    // its first cell, from 0
  int cols = 0, rows = 0;  // cells; its pixels are cols x 2 rows
  bool operator==(const CellArea&) const = default;
};
CellArea CellAreaFor(int terminal_cols, int terminal_rows);

// A cell's two colours, 0xRRGGBB (or, on a 256-colour terminal, the
// palette's index).
struct Cell {
  uint32_t top = 0, bottom = 0;
  bool operator==(const Cell&) const = default;
};

// How a cell's pixel is taken from the part of the picture it covers.
enum class Sampling {
  // The mean of the 320 x 200 pixels it covers, each weighted by how much
  // of it is covered. Blending keeps the 8x8 font legible at half its size,
  // where taking one pixel of each drops whole strokes.
  kAverage,
  // The same, each channel rounded to a multiple of 16 (17 levels): nearly
  // as legible, with far fewer distinct shades, so fewer colour escapes and
  // fewer cells that differ from the last frame by a shade nobody sees.
  kQuantised,
  // The one picture pixel at its centre: no new shades at all.
  kNearest,
};

// The picture sampled to width x height pixels. The default, quantised,
// was chosen by measurement (bench/terminal_frames.cpp, 162 x 52 cells):
// the plain average sends 161 MB for the whole show, the quantised one 131
// MB (the title 25 KB/s against 126, the picture's fades 108 against 529)
// and looks the same; taking one pixel sends 49 MB but breaks the scroll
// texts' letters, and a coarser quantisation (a multiple of 64) smears them.
class AreaSampler {
 public:
  AreaSampler(int width, int height, Sampling sampling = Sampling::kQuantised);
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The picture's cells, cols = width and rows = height / 2, row after row.
  void Sample(const pc::Picture& picture, std::vector<Cell>& cells);

 private:
  struct Tap {
    int first = 0, count = 0;  // source pixels
    int weights_at = 0;        // into weights_; each tap's weights sum to kOne
  };
  static constexpr int kOne = 1 << 12;
  static std::vector<Tap> Taps(int from, int to, std::vector<uint16_t>& weights);

  int width_, height_;
  Sampling sampling_;
  std::vector<uint16_t> x_weights_, y_weights_;  // before the taps, which fill them
  std::vector<Tap> x_taps_, y_taps_;
  // The horizontal pass: 200 rows of width pixels, each channel scaled by kOne.
  std::vector<uint32_t> rows_;
};

// The xterm 256-colour palette's nearest entry to 0xRRGGBB: its 6x6x6 cube
// (16 to 231) or its 24 greys (232 to 255).
uint8_t NearestXterm256(uint32_t rgb);
// That palette's entry as 0xRRGGBB.
uint32_t Xterm256Rgb(uint8_t index);

}  // namespace picture
