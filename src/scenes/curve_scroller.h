// The curve scroller's state: the drifting centre, the size pulse on the
// clock's beat, the rise and fall of music and palette, the text strip.
#pragma once

#include <cstdint>

namespace scenes {

inline constexpr uint8_t kBoxColour = 254;
// ComposePage offsets of the scroller strip, both included: the end of row
// 188 to the start of row 198.
inline constexpr uint16_t kStripFirst = 60400;
inline constexpr uint16_t kStripLast = 63600;
inline constexpr int16_t kGlyphX = 310;
inline constexpr int16_t kGlyphY = 190;
inline constexpr int16_t kFramesToShow = 10000;
// A glyph enters the strip every ninth frame, nine pixels behind the last.
inline constexpr int16_t kFramesPerGlyph = 9;
inline constexpr int16_t kFullVolume = 65;

extern double CurveTurn;
extern int16_t DriftX, DriftY;
extern int16_t DriftStepX, DriftStepY;
extern int16_t BoxSize, BoxSizeStep;
extern bool PulseActive;
extern int16_t PulseCount;
extern int32_t PulseStart;
extern int16_t PulseInterval;
extern int16_t MusicVolume;
extern bool LeaveRequested;
extern bool SceneDone;
extern int16_t GlyphTimer;
extern int16_t TextIndex;

// The scene's start: directions, re-seed, the first glyph, song 2.
void BeginCurveScroller();
// One frame's work up to the finished ComposePage, without showing it.
void ComposeCurveFrame();

}  // namespace scenes
