#include <gtest/gtest.h>

#include "pc/timing.h"
#include "scenes/curve_table.h"
#include "scenes/scenes.h"
#include "scenes/time_of_day.h"
#include "scene_harness.h"

namespace {

TEST(CurveTable, EveryEntryLiesAlongTheAxisAndThePhaseEndsAtTheFirstBox) {
  scenes::CurvePhase = 1234;
  scenes::CurveFrame = 77;
  scenes::BuildCurveTable();
  for (int i = 0; i < scenes::kCurveTableEntries; ++i) {
    EXPECT_EQ(scenes::CurveTable[i].Along, i) << i;
    EXPECT_EQ(scenes::CurveTable[i].Across, 0) << i;
  }
  EXPECT_EQ(scenes::CurvePhase, -191);
  EXPECT_EQ(scenes::CurveFrame, 0);
}

int32_t seen_time = -1;

TEST(TimeOfDay, CountsHundredthsSinceMidnightFromTheDosClock) {
  struct Case {
    const char* start;
    int64_t start_hundredths;
    int32_t want;
  };
  // The DOS clock moves in ticks: an instant just past a tick reads as the
  // tick, so the first two start times read a hundredth or two early.
  const Case cases[] = {{"00:00:00.00", 0, 0},
                        {"23:59:59.99", ((23 * 60 + 59) * 60 + 59) * 100 + 99, 8639999},
                        {"12:34:56.78", ((12 * 60 + 34) * 60 + 56) * 100 + 78, 4529677}};
  for (const Case& c : cases) {
    vhost::Options o;
    o.start_time_of_day_ns = c.start_hundredths * 10000000;
    scenetest::RunScene([] { seen_time = scenes::TimeOfDay(); }, o);
    const pc::DosTime t = pc::TimeOfDayAt(o.start_time_of_day_ns);
    const int32_t fields = t.hour * 360000 + t.minute * 6000 + t.second * 100 + t.hundredths;
    EXPECT_EQ(seen_time, fields) << c.start;
    EXPECT_NEAR(seen_time, c.want, 6) << c.start;
  }
}

}  // namespace
