// The picture a host shows and what changed in it since the host last drew:
// each snapshot is compared with the shown one, only changed rows are
// converted to ARGB, and each row's changed columns are kept, so that a
// window redraws and sends only those.
#pragma once

#include <cstdint>

#include "pc/host.h"
#include "hosts/picture/row_spans.h"

namespace picture {

class ChangeTracker {
 public:
  // Takes a snapshot as the shown picture; false when it shows the same
  // pixels as the one before (nothing added to Changes()).
  // rows_changed, when given (pc::kScreenHeight flags), names every row whose
  // indices may differ from the shown picture's: the others are not read
  // unless a colour they show changed.
  bool Update(const pc::Picture& snapshot, const bool* rows_changed = nullptr);
  bool HasPicture() const { return has_picture_; }
  // Forgets the shown picture: the next snapshot changes every row whole.
  void Reset() {
    has_picture_ = false;
    changes_.Clear();
  }
  // The shown picture in ARGB (colours.h), row after row; black before the first.
  const uint32_t* Argb() const { return pixels_; }
  // Each row's columns whose colour changed since the last ClearChanges;
  // every row whole after the first snapshot.
  const RowSpans& Changes() const { return changes_; }
  void ClearChanges() { changes_.Clear(); }

 private:
  bool has_picture_ = false;
  pc::Picture shown_ = {};
  uint32_t palette_[pc::kDacEntries] = {};  // shown_'s colours
  uint32_t pixels_[pc::kScreenBytes] = {};  // shown_ in ARGB
  RowSpans changes_;
  // The colour registers each row of shown_ uses, one bit each: a palette
  // change is checked against a row in four words, not 320 lookups. Made
  // when a palette change asks for it, not each time the row's indices
  // change (a scroller changes rows every retrace, the palette seldom).
  uint64_t row_entries_[pc::kScreenHeight][pc::kDacEntries / 64] = {};
  bool row_entries_known_[pc::kScreenHeight] = {};
};

}  // namespace picture
