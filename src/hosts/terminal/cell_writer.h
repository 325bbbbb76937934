// What a terminal is sent to show a picture's cells: only the cells that
// differ from what it shows already, a colour escape only where the colour
// differs from the last one written, a cursor move only where the next cell
// is not the one the cursor stands on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/picture/half_blocks.h"

namespace termhost {

enum class Colours {
  kDirect,  // 24-bit colour escapes (38;2;R;G;B)
  k256,     // the xterm 256-colour palette (38;5;N)
};

class CellWriter {
 public:
  explicit CellWriter(Colours colours) : colours_(colours) {}
  Colours ColourMode() const { return colours_; }

  // The terminal was cleared (a new screen, a resize): it shows nothing of
  // the picture, and the cursor's place and colours are unknown.
  void Forget();
  // Appends to out what turns the terminal's cells in area into cells
  // (area.cols x area.rows, row after row, 0xRRGGBB) on a terminal
  // terminal_cols wide; returns how many cells it changes.
  int Draw(const picture::CellArea& area, const std::vector<picture::Cell>& cells, int terminal_cols,
           std::string& out);

 private:
  void MoveTo(int row, int col, std::string& out);
  void SetColours(bool set_fg, uint32_t fg, bool set_bg, uint32_t bg, std::string& out);
  void AppendColour(bool background, uint32_t colour, std::string& out) const;

  const Colours colours_;
  picture::CellArea shown_area_;
  std::vector<picture::Cell> shown_;       // in the terminal's colours (indices for k256)
  int cursor_row_ = -1, cursor_col_ = -1;  // -1: unknown
  bool colours_known_ = false;
  uint32_t fg_ = 0, bg_ = 0;
};

}  // namespace termhost
