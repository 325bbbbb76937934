#include "platform/sdl/snapshot_mailbox.h"

#include <algorithm>

namespace sdlhost {

void SnapshotMailbox::Publish(const bool* rows_changed) {
  // The reader took some snapshot at or after the last one known taken: the
  // rows changed since that one hold all it needs.
  bool* rows = rows_changed_[back_];
  for (int y = 0; y < pc::kScreenHeight; ++y) rows[y] = since_taken_[y] || !rows_changed || rows_changed[y];
  // Release: the slot's bytes are written before the reader can take it.
  last_ = back_;
  const uint8_t was = middle_.exchange(static_cast<uint8_t>(back_ | kFresh), std::memory_order_acq_rel);
  back_ = was & kIndexMask;
  // Not fresh: the reader took the snapshot published before this one, and
  // from now on only this one's changes are new to it. Fresh: that one was
  // skipped, and its changes are still to come with the next.
  if (was & kFresh)
    std::copy(rows, rows + pc::kScreenHeight, since_taken_);
  else
    for (int y = 0; y < pc::kScreenHeight; ++y) since_taken_[y] = !rows_changed || rows_changed[y];
}

bool SnapshotMailbox::TakeNewest() {
  if ((middle_.load(std::memory_order_acquire) & kFresh) == 0) return false;
  front_ = middle_.exchange(front_, std::memory_order_acq_rel) & kIndexMask;
  return true;
}

}  // namespace sdlhost
