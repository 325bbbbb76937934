// Hands the newest retrace snapshot from the show's thread to the main
// thread without either ever waiting for the other: three slots, one being
// written, one being shown, and the newest finished one in between. The
// show's retrace timing never depends on how long presentation takes, and a
// shown picture is always one whole snapshot, never a half-written one.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/host.h"

namespace sdlhost {

class SnapshotMailbox {
 public:
  // Writer side (one thread): fill Back(), then Publish() it.
  pc::Picture& Back() { return slots_[back_]; }
  void Publish();

  // Reader side (one thread): true when a snapshot newer than Front() came;
  // Front() is then that newest snapshot. Older unread ones are skipped.
  bool TakeNewest();
  const pc::Picture& Front() const { return slots_[front_]; }

 private:
  static constexpr uint8_t kIndexMask = 3;
  static constexpr uint8_t kFresh = 4;  // the middle slot holds an unread snapshot

  pc::Picture slots_[3] = {};
  uint8_t back_ = 0;   // writer's own
  uint8_t front_ = 1;  // reader's own
  std::atomic<uint8_t> middle_{2};
};

}  // namespace sdlhost
