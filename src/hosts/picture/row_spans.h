// Which part of the picture changed: for each of its rows the columns
// [first, end) that differ from what is shown. A host redraws and sends only
// those, and what a scaler draws from them.
#pragma once

#include <algorithm>

#include "pc/host.h"
#include "hosts/picture/layout.h"

namespace picture {

// Columns [first, end) of one row; empty when first >= end.
struct Span {
  int first = 0, end = 0;
  bool Empty() const { return first >= end; }
  bool operator==(const Span&) const = default;
};

// The smallest span holding both.
inline Span Hull(const Span& a, const Span& b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  return {std::min(a.first, b.first), std::max(a.end, b.end)};
}

class RowSpans {
 public:
  // Every row whole: a first picture, or a window that lost its contents.
  static const RowSpans& Whole();

  void Clear() { std::fill(std::begin(rows_), std::end(rows_), Span{}); }
  void SetWhole() { std::fill(std::begin(rows_), std::end(rows_), Span{0, pc::kScreenWidth}); }
  // Widens the row's span to cover [first, end) as well.
  void Add(int row, int first, int end) { rows_[row] = Hull(rows_[row], Span{first, end}); }
  // Each row's span widened by the other's.
  void Add(const RowSpans& other) {
    for (int y = 0; y < pc::kScreenHeight; ++y) Add(y, other.rows_[y].first, other.rows_[y].end);
  }
  const Span& operator[](int row) const { return rows_[row]; }
  bool Any() const;
  // The smallest rectangle of picture pixels holding every span; empty for none.
  Rect Bounds() const;

 private:
  Span rows_[pc::kScreenHeight] = {};
};

}  // namespace picture
