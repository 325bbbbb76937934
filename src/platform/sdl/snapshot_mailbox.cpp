#include "platform/sdl/snapshot_mailbox.h"

namespace sdlhost {

void SnapshotMailbox::Publish() {
  // Release: the slot's bytes are written before the reader can take it.
  last_ = back_;
  back_ = middle_.exchange(static_cast<uint8_t>(back_ | kFresh), std::memory_order_acq_rel) & kIndexMask;
}

bool SnapshotMailbox::TakeNewest() {
  if ((middle_.load(std::memory_order_acquire) & kFresh) == 0) return false;
  front_ = middle_.exchange(front_, std::memory_order_acq_rel) & kIndexMask;
  return true;
}

}  // namespace sdlhost
