#include "scenes/curve_table.h"

#include <cmath>

#include "scenes/scenes.h"

namespace scenes {

CurvePoint CurveTable[kCurveTableEntries] = {};
int16_t CurvePhase = 0;
int16_t CurveFrame = 0;

void BuildCurveTable() {
  CurvePhase = 0;
  CurveFrame = 0;
  for (int i = 0; i < kCurveTableEntries; ++i) {
    // The phase falls by one as i rises by one, so the angle is always 0 and
    // entry i comes out as (i, 0): the spiral's shape is made by the scene's
    // per-box phase, not by this table. Kept as computed, not as constants,
    // so the table stays what the loop makes.
    const auto a = static_cast<int16_t>(i + CurvePhase);
    CurveTable[i].Along = static_cast<int16_t>(std::lround(i * std::cos(static_cast<double>(a))));
    CurveTable[i].Across = static_cast<int16_t>(std::lround(i * std::sin(static_cast<double>(a))));
    CurvePhase = static_cast<int16_t>(CurvePhase - 1);
  }
}

}  // namespace scenes
