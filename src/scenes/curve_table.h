// The curve scroller's table of box offsets and the phase and frame counters
// it starts from.
#pragma once

#include <cstdint>

namespace scenes {

struct CurvePoint {
  int16_t Along;
  int16_t Across;
};

inline constexpr int kCurveTableEntries = 191;
// The scene reads entries kFirstBox to kLastBox: 89 boxes.
inline constexpr int kFirstBox = 2;
inline constexpr int kLastBox = 90;

extern CurvePoint CurveTable[kCurveTableEntries];
// Angle in radians of the next box; wraps as a 16-bit signed value.
extern int16_t CurvePhase;
// Frames drawn so far.
extern int16_t CurveFrame;

}  // namespace scenes
