// Hands the newest retrace snapshot from the show's thread to the main
// thread without either ever waiting for the other: three slots, one being
// written, one being shown, and the newest finished one in between. The
// show's retrace timing never depends on how long presentation takes, and a
// shown picture is always one whole snapshot, never a half-written one.
#pragma once

#include <atomic>
#include <cstdint>

#include "pc/host.h"

namespace hostcommon {

class SnapshotMailbox {
 public:
  SnapshotMailbox();
  // Writer side (one thread): hands over a copy of picture, with the rows
  // whose indices differ from the snapshot published before (pc::kScreenHeight
  // flags; null: any row may). Only the rows the free slot does not hold
  // already are copied: a fade changes the colours every retrace and no row.
  void Publish(const pc::Picture& picture, const bool* rows_changed = nullptr);
  // As Publish, with the rows that differ from the snapshot published last
  // found here (a few microseconds); nothing is handed over when none does,
  // so a picture the reader has already costs it nothing (a 10 s hold shows
  // one picture 700 times). False when it was the same.
  bool PublishChanges(const pc::Picture& picture);
  // The next PublishChanges hands its picture over whole: the reader starts
  // again with nothing shown (a new window).
  void ForgetPublished() { compare_with_last_ = false; }
  // The snapshot published last, for the writer to compare the next with
  // (no copy of its own): null before the first. The reader only reads the
  // slots and the writer writes only the free one, so this one stays as it was
  // until the next Publish.
  const pc::Picture* LastPublished() const { return last_ < 0 ? nullptr : &slots_[last_]; }

  // Reader side (one thread): true when a snapshot newer than Front() came;
  // Front() is then that newest snapshot. Older unread ones are skipped.
  bool TakeNewest();
  const pc::Picture& Front() const { return slots_[front_]; }
  // The rows whose indices may differ between Front() and the snapshot taken
  // before it, over the skipped ones too (more rows than that, never fewer).
  const bool* FrontRowsChanged() const { return rows_changed_[front_]; }
  // Whether TakeNewest would take one, without taking it.
  bool Fresh() const { return (middle_.load(std::memory_order_seq_cst) & kFresh) != 0; }

 private:
  static constexpr uint8_t kIndexMask = 3;
  static constexpr uint8_t kFresh = 4;  // the middle slot holds an unread snapshot

  pc::Picture slots_[3] = {};
  bool rows_changed_[3][pc::kScreenHeight] = {};
  // Writer's own: the rows in which each slot may differ from the snapshot
  // published last (all, before a slot was first written).
  bool stale_[3][pc::kScreenHeight];
  // Writer's own: the rows changed since the last snapshot the writer knows
  // was taken (its Publish found the one before taken, not skipped).
  bool since_taken_[pc::kScreenHeight] = {};
  uint8_t back_ = 0;                // writer's own
  int last_ = -1;                   // writer's own: the slot of the last Publish
  bool compare_with_last_ = false;  // writer's own: PublishChanges may compare with last_
  uint8_t front_ = 1;               // reader's own
  std::atomic<uint8_t> middle_{2};
};

}  // namespace hostcommon
