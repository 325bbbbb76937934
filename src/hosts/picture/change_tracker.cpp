#include "hosts/picture/change_tracker.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "hosts/picture/colours.h"

namespace picture {

namespace {

// The columns from the first to the last where two rows of indices differ,
// compared eight at a time.
Span DifferingColumns(const uint8_t* a, const uint8_t* b) {
  auto word = [](const uint8_t* p, int x) {
    uint64_t v;
    std::memcpy(&v, p + x, sizeof v);
    return v;
  };
  int first = 0, end = pc::kScreenWidth;
  while (first < end && word(a, first) == word(b, first)) first += 8;
  if (first == end) return {};
  while (a[first] == b[first]) ++first;
  while (word(a, end - 8) == word(b, end - 8)) end -= 8;
  while (a[end - 1] == b[end - 1]) --end;
  return {first, end};
}

}  // namespace

bool ChangeTracker::Update(const pc::Picture& snapshot, const bool* rows_changed) {
  // Most snapshots keep the colour registers as they were: 768 bytes
  // compared, not 256 colours made and compared.
  const bool same_dac = has_picture_ && std::memcmp(snapshot.dac, shown_.dac, sizeof shown_.dac) == 0;
  uint32_t made[pc::kDacEntries];
  uint64_t entries_changed[pc::kDacEntries / 64] = {};
  bool palette_changed = false;
  if (!same_dac) {
    PaletteToArgb(snapshot.dac, made);
    for (int i = 0; i < pc::kDacEntries; ++i) {
      if (made[i] == palette_[i]) continue;
      entries_changed[i / 64] |= uint64_t{1} << (i % 64);
      palette_changed = true;
    }
  }
  const uint32_t(&palette)[pc::kDacEntries] = same_dac ? palette_ : made;
  // A row's pixels may have changed colour between the first and the last
  // index that changed, and wherever it shows a colour register that
  // changed: a palette fade over a black screen with one line of text
  // converts only that line. Of those, the span from the first to the last
  // pixel whose colour differs is what changed.
  Span candidates[pc::kScreenHeight];
  for (int y = 0; y < pc::kScreenHeight; ++y) {
    const uint8_t* now = snapshot.pixels + y * pc::kScreenWidth;
    uint8_t* before = shown_.pixels + y * pc::kScreenWidth;
    Span candidate = !has_picture_                      ? Span{0, pc::kScreenWidth}
                     : rows_changed && !rows_changed[y] ? Span{}
                                                        : DifferingColumns(now, before);
    if (!candidate.Empty()) {
      std::memcpy(before + candidate.first, now + candidate.first,
                  static_cast<std::size_t>(candidate.end - candidate.first));
      row_entries_known_[y] = false;
    }
    if (palette_changed && candidate.end - candidate.first < pc::kScreenWidth) {
      uint64_t(&uses)[pc::kDacEntries / 64] = row_entries_[y];
      if (!row_entries_known_[y]) {
        std::fill(std::begin(uses), std::end(uses), 0);
        for (int x = 0; x < pc::kScreenWidth; ++x) uses[now[x] / 64] |= uint64_t{1} << (now[x] % 64);
        row_entries_known_[y] = true;
      }
      for (int k = 0; k < pc::kDacEntries / 64; ++k)
        if ((uses[k] & entries_changed[k]) != 0) candidate = {0, pc::kScreenWidth};
    }
    candidates[y] = candidate;
    // The shown colours at both ends are compared next: asked for all rows
    // at once, they arrive together instead of one wait each.
    if (!candidate.Empty()) {
      __builtin_prefetch(pixels_ + y * pc::kScreenWidth + candidate.first);
      __builtin_prefetch(pixels_ + y * pc::kScreenWidth + candidate.end - 1);
    }
  }
  bool any = false;
  for (int y = 0; y < pc::kScreenHeight; ++y) {
    const Span candidate = candidates[y];
    if (candidate.Empty()) continue;
    const uint8_t* now = snapshot.pixels + y * pc::kScreenWidth;
    uint32_t row[pc::kScreenWidth];
    uint32_t* shown = pixels_ + y * pc::kScreenWidth;
    int first = candidate.first, end = candidate.end;
    RowToArgb(now + first, palette, row + first, end - first);
    if (has_picture_) {
      while (first < end && row[first] == shown[first]) ++first;
      while (end > first && row[end - 1] == shown[end - 1]) --end;
    }
    if (first == end) continue;
    std::memcpy(shown + first, row + first, static_cast<std::size_t>(end - first) * 4);
    changes_.Add(y, first, end);
    any = true;
  }
  // The indices were brought up to date row by row above.
  std::memcpy(shown_.dac, snapshot.dac, sizeof shown_.dac);
  shown_.mode = snapshot.mode;
  if (!same_dac) std::memcpy(palette_, made, sizeof palette_);
  has_picture_ = true;
  return any;
}

}  // namespace picture
