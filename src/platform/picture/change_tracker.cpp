#include "platform/picture/change_tracker.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/picture/colours.h"

namespace picture {

bool ChangeTracker::Update(const pc::Picture& snapshot) {
  uint32_t palette[pc::kDacEntries];
  PaletteToArgb(snapshot.dac, palette);
  uint64_t entries_changed[pc::kDacEntries / 64] = {};
  for (int i = 0; i < pc::kDacEntries; ++i)
    if (palette[i] != palette_[i]) entries_changed[i / 64] |= uint64_t{1} << (i % 64);
  // A row may have changed when its indices did or one of the colours it
  // shows did: a palette fade over a black screen with one line of text
  // converts only that line. Of such a row, the span between the first and
  // the last pixel whose colour differs is what changed.
  bool any = false;
  for (int y = 0; y < pc::kScreenHeight; ++y) {
    const uint8_t* now = snapshot.pixels + y * pc::kScreenWidth;
    uint64_t(&uses)[pc::kDacEntries / 64] = row_entries_[y];
    bool candidate = !has_picture_;
    if (candidate || std::memcmp(now, shown_.pixels + y * pc::kScreenWidth, pc::kScreenWidth) != 0) {
      candidate = true;
      std::fill(std::begin(uses), std::end(uses), 0);
      for (int x = 0; x < pc::kScreenWidth; ++x) uses[now[x] / 64] |= uint64_t{1} << (now[x] % 64);
    }
    for (int k = 0; !candidate && k < pc::kDacEntries / 64; ++k)
      candidate = (uses[k] & entries_changed[k]) != 0;
    if (!candidate) continue;
    uint32_t row[pc::kScreenWidth];
    RowToArgb(now, palette, row);
    uint32_t* shown = pixels_ + y * pc::kScreenWidth;
    int first = 0, end = pc::kScreenWidth;
    if (has_picture_) {
      while (first < end && row[first] == shown[first]) ++first;
      while (end > first && row[end - 1] == shown[end - 1]) --end;
    }
    if (first == end) continue;
    std::memcpy(shown + first, row + first, static_cast<std::size_t>(end - first) * 4);
    changes_.Add(y, first, end);
    any = true;
  }
  std::memcpy(&shown_, &snapshot, sizeof shown_);
  std::memcpy(palette_, palette, sizeof palette_);
  has_picture_ = true;
  return any;
}

}  // namespace picture
