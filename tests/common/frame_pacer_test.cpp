// The presenting thread's pacing, played against shows of several paces on
// displays of several refresh rates, on a simulated clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "hosts/common/frame_pacer.h"

namespace {

using hostcommon::FramePacer;

constexpr int64_t kSecond = 1000000000;

struct Played {
  int presents = 0;
  int wakes = 0;
  int64_t shortest_gap = std::numeric_limits<int64_t>::max();  // between two presents
  int64_t last_present = -1;
  std::size_t newest_shown = 0;  // how many snapshots had come by the last present
  bool idle = false;             // ended asleep with no deadline
};

// A show hands over a changed snapshot show_hz times a second for a second,
// then then_hz times a second for another (0: no more); the thread sleeps as
// the pacer says (woken by the show only when it sleeps without a deadline)
// until it sleeps with no deadline and nothing is left.
Played Play(int64_t period, int show_hz, int then_hz) {
  std::vector<int64_t> snapshots;
  for (int64_t t = kSecond / show_hz; t <= kSecond; t += kSecond / show_hz) snapshots.push_back(t);
  for (int64_t t = kSecond + (then_hz ? kSecond / then_hz : 2 * kSecond); t <= 2 * kSecond;
       t += kSecond / then_hz)
    snapshots.push_back(t);
  FramePacer pacer(period);
  FramePacer::Step step;
  Played p;
  std::size_t taken = 0;
  for (int64_t now = 0; now < 4 * kSecond;) {
    if (step.deadline < 0) {
      if (taken == snapshots.size()) {
        p.idle = true;
        break;
      }
      now = std::max(now, snapshots[taken]);
    } else {
      now = step.deadline;
    }
    ++p.wakes;
    bool fresh = false;
    for (; taken < snapshots.size() && snapshots[taken] <= now; ++taken) fresh = true;
    step = pacer.Woken(now, fresh, false, false);
    if (!step.present) continue;
    if (p.last_present >= 0) p.shortest_gap = std::min(p.shortest_gap, now - p.last_present);
    p.last_present = now;
    p.newest_shown = taken;
    ++p.presents;
  }
  EXPECT_EQ(p.newest_shown, snapshots.size()) << "the last snapshot is shown";
  return p;
}

TEST(FramePacer, OneFrameARefreshAtMostOneWakeAFrameAndNoTimerOnceStill) {
  struct Case {
    int display_hz, show_hz, then_hz;
  };
  for (const Case c : {Case{60, 70, 0}, Case{60, 35, 0}, Case{60, 240, 0}, Case{60, 60, 0}, Case{144, 70, 0},
                       Case{75, 70, 0}, Case{60, 35, 70}, Case{60, 70, 35}}) {
    SCOPED_TRACE(testing::Message() << c.show_hz << " then " << c.then_hz << " Hz show on a " << c.display_hz
                                    << " Hz display");
    const int64_t period = kSecond / c.display_hz;
    const Played p = Play(period, c.show_hz, c.then_hz);
    EXPECT_TRUE(p.idle) << "a still picture costs no wakes";
    EXPECT_GE(p.shortest_gap, period) << "never two frames within a refresh";
    // Every snapshot when the show is slower than the display; else one a refresh.
    const int expected = std::min(c.show_hz, c.display_hz) + std::min(c.then_hz, c.display_hz);
    EXPECT_GE(p.presents, expected - 2);
    EXPECT_LE(p.presents, expected + 2);
    // The look that finds the show stopped, and one more when the pace
    // switches, at most.
    EXPECT_LE(p.wakes, p.presents + 3) << "one wake a frame";
  }
}

TEST(FramePacer, ARepaintWaitsForItsFrameAndAScreenshotDoesNot) {
  const int64_t period = kSecond / 60;
  FramePacer pacer(period);
  FramePacer::Step step = pacer.Woken(0, true, false, false);
  ASSERT_TRUE(step.present);
  // Asked to repaint a moment after a frame: held to the next refresh.
  step = pacer.Woken(period / 4, false, true, true);
  EXPECT_FALSE(step.present);
  EXPECT_EQ(step.deadline, period);
  step = pacer.Woken(period, false, false, false);
  EXPECT_TRUE(step.present);
  // A screenshot shows what it saves at once, and sleeps with no timer after.
  step = pacer.Woken(period + period / 4, true, false, true, true);
  EXPECT_TRUE(step.present);
  EXPECT_EQ(step.deadline, -1);
  // Asked for a screenshot with nothing new: nothing to present, no timer.
  step = pacer.Woken(3 * period, false, false, true, true);
  EXPECT_FALSE(step.present);
  EXPECT_EQ(step.deadline, -1);
}

}  // namespace
