// The hand-over of snapshots between the show's thread and a presenting one.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "pc/host.h"

#include "hosts/common/snapshot_mailbox.h"

namespace {

// The reader's side of the threaded tests: takes whatever is newest until
// the writer is done and nothing is left, handing each taken snapshot to
// each; returns how many it took.
template <class Each>
int TakeUntilDone(hostcommon::SnapshotMailbox& box, const std::atomic<bool>& done, Each each) {
  int takes = 0;
  for (;;) {
    const bool finished = done;
    if (!box.TakeNewest()) {
      if (finished) return takes;
      std::this_thread::yield();
      continue;
    }
    each(box.Front(), box.FrontRowsChanged());
    ++takes;
  }
}

TEST(SnapshotMailbox, HandsOverOnlyTheNewest) {
  auto box = std::make_unique<hostcommon::SnapshotMailbox>();
  auto picture = std::make_unique<pc::Picture>();
  EXPECT_FALSE(box->TakeNewest());
  EXPECT_EQ(box->LastPublished(), nullptr);
  for (uint8_t n : {1, 2, 3}) {
    picture->pixels[0] = n;
    box->Publish(*picture);
    ASSERT_NE(box->LastPublished(), nullptr);
    EXPECT_EQ(box->LastPublished()->pixels[0], n);
  }
  ASSERT_TRUE(box->TakeNewest());
  EXPECT_EQ(box->Front().pixels[0], 3);
  EXPECT_EQ(box->LastPublished(), &box->Front()) << "taken, and still the one to compare with";
  EXPECT_FALSE(box->TakeNewest()) << "nothing newer came";
  EXPECT_EQ(box->Front().pixels[0], 3);
  picture->pixels[0] = 4;
  box->Publish(*picture);
  ASSERT_TRUE(box->TakeNewest());
  EXPECT_EQ(box->Front().pixels[0], 4);
}

// The show's thread hands over only pictures the window does not have yet,
// with the rows that changed; a new window gets the next one whole.
TEST(SnapshotMailbox, PublishesOnlyChangesAndTheirRows) {
  auto box = std::make_unique<hostcommon::SnapshotMailbox>();
  auto picture = std::make_unique<pc::Picture>();
  picture->mode = pc::kGraphicsMode;
  ASSERT_TRUE(box->PublishChanges(*picture)) << "the first is new";
  ASSERT_TRUE(box->TakeNewest());
  EXPECT_FALSE(box->PublishChanges(*picture)) << "the same picture again";
  EXPECT_FALSE(box->Fresh());
  picture->pixels[7 * pc::kScreenWidth + 3] = 9;
  ASSERT_TRUE(box->PublishChanges(*picture));
  ASSERT_TRUE(box->TakeNewest());
  EXPECT_TRUE(box->FrontRowsChanged()[7]);
  picture->pixels[150 * pc::kScreenWidth] = 9;
  ASSERT_TRUE(box->PublishChanges(*picture));
  ASSERT_TRUE(box->TakeNewest());
  // The writer learns that a snapshot was taken only at its next publish:
  // the rows since the one before may be named too, never fewer.
  for (int y = 0; y < pc::kScreenHeight; ++y) EXPECT_EQ(box->FrontRowsChanged()[y], y == 7 || y == 150) << y;
  picture->dac[5] = 1;
  EXPECT_TRUE(box->PublishChanges(*picture)) << "a colour alone is a change";
  ASSERT_TRUE(box->TakeNewest());
  box->ForgetPublished();
  ASSERT_TRUE(box->PublishChanges(*picture)) << "a new window has nothing yet";
  ASSERT_TRUE(box->TakeNewest());
  EXPECT_TRUE(std::all_of(box->FrontRowsChanged(), box->FrontRowsChanged() + pc::kScreenHeight,
                          [](bool changed) { return changed; }));
}

// The reader never sees a snapshot that the writer is still filling.
TEST(SnapshotMailbox, NeverShowsAHalfWrittenPicture) {
  auto box = std::make_unique<hostcommon::SnapshotMailbox>();
  constexpr int kSnapshots = 3000;
  std::atomic<bool> done{false};
  bool last_overwritten = false;
  std::thread writer([&] {
    auto picture = std::make_unique<pc::Picture>();
    pc::Picture& p = *picture;
    for (int n = 1; n <= kSnapshots; ++n) {
      // The writer compares each snapshot with the last it published, which
      // stays as it was until the next.
      if (const pc::Picture* last = box->LastPublished())
        last_overwritten |= last->pixels[1] != ((n - 1) & 0xFF);
      std::memset(p.pixels, n & 0xFF, sizeof p.pixels);
      std::memset(p.dac, n & 0xFF, sizeof p.dac);
      p.pixels[0] = static_cast<uint8_t>(n >> 8);  // the snapshot's number, high byte
      box->Publish(p);
    }
    done = true;
  });
  int taken = 0, last = 0;
  bool torn = false, backwards = false;
  for (;;) {
    const bool finished = done;
    if (!box->TakeNewest()) {
      if (finished) break;
      continue;
    }
    const pc::Picture& p = box->Front();
    const uint8_t v = p.pixels[1];
    for (std::size_t i = 1; i < sizeof p.pixels; i += 997) torn |= p.pixels[i] != v;
    torn |= p.dac[767] != v || p.pixels[sizeof p.pixels - 1] != v;
    const int n = p.pixels[0] << 8 | v;
    backwards |= n <= last;
    last = n;
    ++taken;
  }
  writer.join();
  EXPECT_FALSE(torn);
  EXPECT_FALSE(last_overwritten) << "the last published snapshot changed before the next publish";
  EXPECT_FALSE(backwards) << "a snapshot was handed over twice";
  EXPECT_GT(taken, 0);
  EXPECT_EQ(last, kSnapshots) << "the newest snapshot reaches the reader";
}

// The rows a taken snapshot names as changed hold every row that differs
// from the snapshot taken before it, over the ones it skipped, while the
// writer runs on and the reader takes now and then. Only the top half of the
// picture changes after the first snapshot: the writer cannot know which
// snapshot the reader took first, so the take after it may still name the
// first one's rows, but no take after that. The writer waits for a take every
// few hundred snapshots, so a reader that falls far behind on a loaded
// machine still takes often.
TEST(SnapshotMailbox, NamesEveryRowChangedSinceTheSnapshotTakenBefore) {
  auto box = std::make_unique<hostcommon::SnapshotMailbox>();
  constexpr int kSnapshots = 20000, kChanging = pc::kScreenHeight / 2, kTakeEvery = 500;
  std::atomic<bool> done{false};
  std::atomic<int> takes{0};
  std::thread writer([&] {
    auto picture = std::make_unique<pc::Picture>();
    for (int n = 1; n <= kSnapshots; ++n) {
      // Each snapshot changes one row (its number there) and says so.
      const int y = (n * 37) % kChanging;
      std::memset(picture->pixels + y * pc::kScreenWidth, n & 0xFF, pc::kScreenWidth);
      bool rows[pc::kScreenHeight] = {};
      rows[y] = n > 1;
      if (n == 1) std::fill(std::begin(rows), std::end(rows), true);
      const int taken_before = takes;
      box->Publish(*picture, rows);
      if (n % kTakeEvery == 0)
        while (takes == taken_before) std::this_thread::yield();
    }
    done = true;
  });
  auto taken = std::make_unique<pc::Picture>();
  bool first = true, missed = false;
  int takes_naming_unchanged = 0;
  TakeUntilDone(*box, done, [&](const pc::Picture& p, const bool* rows) {
    bool named_unchanged = false;
    for (int y = 0; y < pc::kScreenHeight; ++y) {
      const std::size_t at = static_cast<std::size_t>(y) * pc::kScreenWidth;
      const bool differs = std::memcmp(p.pixels + at, taken->pixels + at, pc::kScreenWidth) != 0;
      missed |= !first && differs && !rows[y];
      named_unchanged |= y >= kChanging && rows[y];
    }
    takes_naming_unchanged += !first && named_unchanged;
    std::memcpy(taken.get(), &p, sizeof p);
    first = false;
    ++takes;  // after the checks: the writer waits for it now and then
  });
  writer.join();
  EXPECT_FALSE(missed) << "a changed row not named";
  EXPECT_LE(takes_naming_unchanged, 1) << "rows that never changed named again and again";
  EXPECT_GE(takes, kSnapshots / kTakeEvery);
}

// The publisher copies into the free slot only the rows it lacks: every row
// changed since that slot was last filled, over snapshots the reader took
// and ones it skipped. Each snapshot changes two rows to its number and
// carries the number in its colours; a taken snapshot is checked whole
// against the rows' history.
TEST(SnapshotMailbox, EveryTakenSnapshotHoldsThePublishedPictureWhole) {
  auto box = std::make_unique<hostcommon::SnapshotMailbox>();
  constexpr int kSnapshots = 20000;
  auto changes = [](int n, int y) {
    return y == (n * 37) % pc::kScreenHeight || y == (n * 53 + 11) % pc::kScreenHeight;
  };
  std::atomic<bool> done{false};
  std::thread writer([&] {
    auto picture = std::make_unique<pc::Picture>();
    for (int n = 1; n <= kSnapshots; ++n) {
      bool rows[pc::kScreenHeight] = {};
      for (int y = 0; y < pc::kScreenHeight; ++y) {
        if (!changes(n, y)) continue;
        std::memset(picture->pixels + y * pc::kScreenWidth, n & 0xFF, pc::kScreenWidth);
        rows[y] = true;
      }
      picture->dac[0] = static_cast<uint8_t>(n);
      picture->dac[1] = static_cast<uint8_t>(n >> 8);
      box->Publish(*picture, rows);
      if (n % 7 == 0) std::this_thread::yield();
    }
    done = true;
  });
  int wrong = 0;
  const int takes = TakeUntilDone(*box, done, [&](const pc::Picture& p, const bool*) {
    const int n = p.dac[0] | p.dac[1] << 8;
    for (int y = 0; y < pc::kScreenHeight; ++y) {
      int last = n;  // each row changes at least once in any 200 snapshots
      while (last > 0 && !changes(last, y)) --last;
      const uint8_t want = static_cast<uint8_t>(last & 0xFF);
      const uint8_t* row = p.pixels + y * pc::kScreenWidth;
      wrong += row[0] != want || row[pc::kScreenWidth - 1] != want;
    }
  });
  writer.join();
  EXPECT_EQ(wrong, 0) << "rows of an older snapshot handed over in a newer one";
  EXPECT_GT(takes, 10);
}

}  // namespace
