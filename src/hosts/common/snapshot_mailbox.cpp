#include "hosts/common/snapshot_mailbox.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace hostcommon {

SnapshotMailbox::SnapshotMailbox() {
  for (bool(&rows)[pc::kScreenHeight] : stale_) std::fill(std::begin(rows), std::end(rows), true);
}

void SnapshotMailbox::Publish(const pc::Picture& picture, const bool* rows_changed) {
  bool changed[pc::kScreenHeight];
  for (int y = 0; y < pc::kScreenHeight; ++y) changed[y] = !rows_changed || rows_changed[y];
  // The free slot holds an older snapshot: the rows changed since it are
  // those it lacks, copied a run of rows at a time. The reader never reads
  // this slot.
  pc::Picture& slot = slots_[back_];
  const bool* lacks = stale_[back_];
  for (int y = 0; y < pc::kScreenHeight;) {
    if (!lacks[y] && !changed[y]) {
      ++y;
      continue;
    }
    int end = y + 1;
    while (end < pc::kScreenHeight && (lacks[end] || changed[end])) ++end;
    const std::size_t at = static_cast<std::size_t>(y) * pc::kScreenWidth;
    std::memcpy(slot.pixels + at, picture.pixels + at, static_cast<std::size_t>(end - y) * pc::kScreenWidth);
    y = end;
  }
  std::memcpy(slot.dac, picture.dac, sizeof slot.dac);
  slot.mode = picture.mode;
  for (int k = 0; k < 3; ++k) {
    bool* stale = stale_[k];
    if (k == back_)
      std::fill(stale, stale + pc::kScreenHeight, false);
    else
      for (int y = 0; y < pc::kScreenHeight; ++y) stale[y] |= changed[y];
  }
  // The reader took some snapshot at or after the last one known taken: the
  // rows changed since that one hold all it needs.
  bool* rows = rows_changed_[back_];
  for (int y = 0; y < pc::kScreenHeight; ++y) rows[y] = since_taken_[y] || changed[y];
  // Release: the slot's bytes are written before the reader can take it.
  last_ = back_;
  compare_with_last_ = true;
  const uint8_t was = middle_.exchange(static_cast<uint8_t>(back_ | kFresh), std::memory_order_acq_rel);
  back_ = was & kIndexMask;
  // Not fresh: the reader took the snapshot published before this one, and
  // from now on only this one's changes are new to it. Fresh: that one was
  // skipped, and its changes are still to come with the next.
  if (was & kFresh)
    std::copy(rows, rows + pc::kScreenHeight, since_taken_);
  else
    std::copy(changed, changed + pc::kScreenHeight, since_taken_);
}

bool SnapshotMailbox::PublishChanges(const pc::Picture& picture) {
  const pc::Picture* last = compare_with_last_ ? LastPublished() : nullptr;
  bool rows_changed[pc::kScreenHeight];
  bool any = last == nullptr || last->mode != picture.mode ||
             std::memcmp(last->dac, picture.dac, sizeof picture.dac) != 0;
  for (int y = 0; y < pc::kScreenHeight; ++y) {
    const std::size_t at = static_cast<std::size_t>(y) * pc::kScreenWidth;
    rows_changed[y] =
        last == nullptr || std::memcmp(last->pixels + at, picture.pixels + at, pc::kScreenWidth) != 0;
    any |= rows_changed[y];
  }
  if (!any) return false;
  Publish(picture, rows_changed);
  return true;
}

bool SnapshotMailbox::TakeNewest() {
  if ((middle_.load(std::memory_order_acquire) & kFresh) == 0) return false;
  front_ = middle_.exchange(front_, std::memory_order_acq_rel) & kIndexMask;
  return true;
}

}  // namespace hostcommon
