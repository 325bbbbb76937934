#include "hosts/terminal/cell_writer.h"

#include <charconv>

namespace termhost {
namespace {

constexpr std::string_view kUpperHalf = "\u2580";
constexpr std::string_view kLowerHalf = "\u2584";
constexpr std::string_view kFullBlock = "\u2588";

void AppendNumber(int n, std::string& out) {
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

}  // namespace

void CellWriter::Forget() {
  shown_.clear();
  shown_area_ = {};
  cursor_row_ = cursor_col_ = -1;
  colours_known_ = false;
}

void CellWriter::MoveTo(int row, int col, std::string& out) {
  if (row == cursor_row_ && col == cursor_col_) return;
  if (row == cursor_row_ && col > cursor_col_ && cursor_col_ >= 0) {
    // Forward on the same row: "ESC [ n C" is shorter than a full move.
    out += "\x1b[";
    if (col - cursor_col_ > 1) AppendNumber(col - cursor_col_, out);
    out += 'C';
  } else {
    out += "\x1b[";
    AppendNumber(row + 1, out);
    out += ';';
    AppendNumber(col + 1, out);
    out += 'H';
  }
  cursor_row_ = row;
  cursor_col_ = col;
}

void CellWriter::AppendColour(bool background, uint32_t colour, std::string& out) const {
  out += background ? "48;" : "38;";
  if (colours_ == Colours::k256) {
    out += "5;";
    AppendNumber(static_cast<int>(colour), out);
    return;
  }
  out += "2;";
  AppendNumber(static_cast<int>(colour >> 16 & 0xFF), out);
  out += ';';
  AppendNumber(static_cast<int>(colour >> 8 & 0xFF), out);
  out += ';';
  AppendNumber(static_cast<int>(colour & 0xFF), out);
}

void CellWriter::SetColours(bool set_fg, uint32_t fg, bool set_bg, uint32_t bg, std::string& out) {
  set_fg = set_fg && (!colours_known_ || fg != fg_);
  set_bg = set_bg && (!colours_known_ || bg != bg_);
  if (!colours_known_) {
    // Unknown colours are made known whole: both are written.
    set_fg = set_bg = true;
  }
  if (!set_fg && !set_bg) return;
  out += "\x1b[";
  if (set_fg) AppendColour(false, fg, out);
  if (set_fg && set_bg) out += ';';
  if (set_bg) AppendColour(true, bg, out);
  out += 'm';
  if (set_fg) fg_ = fg;
  if (set_bg) bg_ = bg;
  colours_known_ = true;
}

int CellWriter::Draw(const picture::CellArea& area, const std::vector<picture::Cell>& cells,
                     int terminal_cols, std::string& out) {
  if (!(area == shown_area_)) {
    shown_.assign(cells.size(), {});
    shown_area_ = area;
    // Nothing of this area is known to be on the terminal yet.
    for (std::size_t i = 0; i < shown_.size(); ++i) shown_[i] = {0xFFFFFFFFu, 0xFFFFFFFFu};
  }
  int changed = 0;
  for (int r = 0; r < area.rows; ++r) {
    for (int c = 0; c < area.cols; ++c) {
      const std::size_t i = static_cast<std::size_t>(r) * area.cols + c;
      picture::Cell want = cells[i];
      if (colours_ == Colours::k256)
        want = {picture::NearestXterm256(want.top), picture::NearestXterm256(want.bottom)};
      if (want == shown_[i]) continue;
      shown_[i] = want;
      ++changed;
      MoveTo(area.row + r, area.col + c, out);
      const bool keep_fg = colours_known_, keep_bg = colours_known_;
      if (want.top == want.bottom) {
        // One colour: a space in the background or a full block in the
        // foreground, whichever is set already.
        if (keep_bg && bg_ == want.top) {
          out += ' ';
        } else if (keep_fg && fg_ == want.top) {
          out += kFullBlock;
        } else {
          SetColours(false, 0, true, want.top, out);
          out += ' ';
        }
      } else {
        // The upper half in the top's colour on the bottom's, or the lower
        // half the other way round: whichever needs fewer colours changed.
        const int upper_cost = (fg_ != want.top) + (bg_ != want.bottom);
        const int lower_cost = (fg_ != want.bottom) + (bg_ != want.top);
        if (colours_known_ && lower_cost < upper_cost) {
          SetColours(true, want.bottom, true, want.top, out);
          out += kLowerHalf;
        } else {
          SetColours(true, want.top, true, want.bottom, out);
          out += kUpperHalf;
        }
      }
      ++cursor_col_;
      // At the last column the cursor waits to wrap: its place is not the
      // next cell's, so the next cell moves it.
      if (cursor_col_ >= terminal_cols) cursor_row_ = cursor_col_ = -1;
    }
  }
  return changed;
}

}  // namespace termhost
