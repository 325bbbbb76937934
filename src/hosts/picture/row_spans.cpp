/*
 * Builds one shared all-whole value and reduces the row spans to a yes or no, or to one rectangle.
 */
#include "hosts/picture/row_spans.h"

namespace picture {

const RowSpans& RowSpans::Whole() {
  // Built once, on the first call; later calls return the same object.
  static const RowSpans whole = [] {
    RowSpans s;
    s.SetWhole();
    return s;
  }();
  return whole;
}

bool RowSpans::Any() const {
  return std::any_of(std::begin(rows_), std::end(rows_), [](const Span& s) { return !s.Empty(); });
}

Rect RowSpans::Bounds() const {
  int first = pc::kScreenWidth, end = 0, top = pc::kScreenHeight, bottom = 0;
  for (int y = 0; y < pc::kScreenHeight; ++y) {
    // A default empty span's 0 would drag the left edge to column 0.
    if (rows_[y].Empty()) continue;
    first = std::min(first, rows_[y].first);
    end = std::max(end, rows_[y].end);
    top = std::min(top, y);
    bottom = y + 1;
  }
  if (bottom == 0) return {};
  // Rows 5 and 9 spanning [8, 16) and [100, 104) give {8, 5, 96, 5}.
  return {first, top, end - first, bottom - top};
}

}  // namespace picture
