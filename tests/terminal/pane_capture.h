// A tmux pane as `tmux capture-pane -p -e -N` prints it, decoded back to
// the two pixels of each cell: a half block's colours, or a space's
// background, as the terminal host draws the picture.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace terminal_testing {

// A colour the capture left at the terminal's default.
inline constexpr uint32_t kDefaultColour = 0xFF000000u;

struct PanePixels {
  int cols = 0, rows = 0;           // cells; the pixels are cols x 2 rows
  std::vector<uint32_t> pixels;     // 0xRRGGBB or kDefaultColour, row after row
  std::vector<std::string> glyphs;  // each cell's character, cols a row
  uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * cols + x]; }
};

// The capture's first rows lines of cols cells each.
PanePixels DecodeCapture(std::string_view capture, int cols, int rows);

// The pixels as a PNG file (the default colour black); false when it cannot
// be written.
bool WritePanePng(const PanePixels& pane, const std::string& path);

}  // namespace terminal_testing
