// The shown picture's changes: each row's span between the first and the
// last pixel whose colour changed, kept until the host has drawn them.
#include "hosts/picture/change_tracker.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "hosts/picture/colours.h"

namespace {

using picture::ChangeTracker;
using picture::Span;

pc::Picture Stripes() {
  pc::Picture p{};
  for (std::size_t i = 0; i < pc::kScreenBytes; ++i)
    p.pixels[i] = static_cast<uint8_t>(i % 320 / 40);  // 8 stripes
  for (int e = 0; e < pc::kDacEntries; ++e) p.dac[3 * e] = static_cast<uint8_t>(e % 64);
  p.dac[3 * 9 + 1] = 1;  // register 9 shows a colour no stripe has
  return p;
}

TEST(ChangeTracker, ReportsEachRowsChangedColumnsOnly) {
  ChangeTracker tracker;
  pc::Picture p = Stripes();
  EXPECT_FALSE(tracker.HasPicture());
  ASSERT_TRUE(tracker.Update(p));
  for (int y = 0; y < 200; ++y)
    ASSERT_EQ(tracker.Changes()[y], (Span{0, 320})) << "the first picture is whole";
  tracker.ClearChanges();

  EXPECT_FALSE(tracker.Update(p)) << "the same picture";
  EXPECT_FALSE(tracker.Changes().Any());
  // Another register of the same colour, and a register no pixel uses.
  p.dac[3 * 70] = p.dac[3 * 6];
  p.pixels[10 * 320 + 245] = 70;
  p.dac[3 * 200 + 2] = 33;
  EXPECT_FALSE(tracker.Update(p)) << "no pixel shows another colour";

  p.pixels[3 * 320 + 5] = 9;
  p.pixels[3 * 320 + 300] = 9;
  p.pixels[199 * 320 + 319] = 9;
  ASSERT_TRUE(tracker.Update(p));
  EXPECT_EQ(tracker.Changes()[3], (Span{5, 301}));
  EXPECT_EQ(tracker.Changes()[199], (Span{319, 320}));
  EXPECT_TRUE(tracker.Changes()[4].Empty());
  // Changes add up until the host has drawn them.
  p.pixels[3 * 320 + 1] = 9;
  ASSERT_TRUE(tracker.Update(p));
  EXPECT_EQ(tracker.Changes()[3], (Span{1, 301}));
  EXPECT_EQ(tracker.Changes().Bounds(), (picture::Rect{1, 3, 319, 197}));
  tracker.ClearChanges();

  // A palette change: in each row, from the first to the last pixel of
  // that colour (stripe 2 is columns 80 to 119; row 3 holds register 9 too).
  p.dac[3 * 2 + 2] = 40;
  p.dac[3 * 9 + 2] = 40;
  ASSERT_TRUE(tracker.Update(p));
  EXPECT_EQ(tracker.Changes()[0], (Span{80, 120}));
  EXPECT_EQ(tracker.Changes()[3], (Span{1, 301}));
  EXPECT_EQ(tracker.Changes()[199], (Span{80, 320}));

  tracker.Reset();
  ASSERT_TRUE(tracker.Update(p));
  EXPECT_EQ(tracker.Changes()[50], (Span{0, 320})) << "after a reset the picture is whole again";
}

// Through random changes of indices and colours, the ARGB pixels are always
// the picture's, and every pixel whose colour changed lies in its row's span,
// whose ends changed.
TEST(ChangeTracker, ArgbAndSpansFollowRandomChanges) {
  std::mt19937 rng(7);
  // Rows of few registers, so that a row's set of them matters: a register
  // a row takes up later must be seen when its colour changes.
  pc::Picture p{};
  for (uint8_t& v : p.pixels) v = static_cast<uint8_t>(rng() % 3);
  for (uint8_t& v : p.dac) v = static_cast<uint8_t>(rng() % 64);
  ChangeTracker tracker;
  // The same told which rows' indices changed: the same pixels and spans.
  ChangeTracker told;
  std::vector<uint32_t> before(pc::kScreenBytes), now(pc::kScreenBytes);
  picture::PictureToArgb(p, before.data());
  tracker.Update(p);
  told.Update(p);
  for (int round = 0; round < 200; ++round) {
    tracker.ClearChanges();
    told.ClearChanges();
    const int pokes = static_cast<int>(rng() % 50);
    bool rows[pc::kScreenHeight] = {};
    for (int i = 0; i < pokes; ++i) {
      const std::size_t at = rng() % pc::kScreenBytes;
      p.pixels[at] = static_cast<uint8_t>(rng() % 256);
      rows[at / pc::kScreenWidth] = true;
    }
    // The colour of a register some pixel shows.
    if (rng() % 4 == 0)
      p.dac[3 * p.pixels[rng() % pc::kScreenBytes] + rng() % 3] = static_cast<uint8_t>(rng() % 64);
    const bool changed = tracker.Update(p);
    ASSERT_EQ(told.Update(p, rows), changed);
    ASSERT_TRUE(std::equal(tracker.Argb(), tracker.Argb() + pc::kScreenBytes, told.Argb()));
    for (int y = 0; y < 200; ++y) ASSERT_EQ(told.Changes()[y], tracker.Changes()[y]) << "row " << y;
    picture::PictureToArgb(p, now.data());
    ASSERT_TRUE(std::equal(now.begin(), now.end(), tracker.Argb()));
    ASSERT_EQ(changed, now != before);
    for (int y = 0; y < 200; ++y) {
      const Span s = tracker.Changes()[y];
      auto differs = [&](int x) { return now[y * 320 + x] != before[y * 320 + x]; };
      for (int x = 0; x < 320; ++x) {
        if (x < s.first || x >= s.end) {
          ASSERT_FALSE(differs(x)) << "row " << y << " column " << x;
        }
      }
      if (!s.Empty()) {
        ASSERT_TRUE(differs(s.first) && differs(s.end - 1)) << "row " << y;
      }
    }
    before.swap(now);
  }
}

}  // namespace
