// The end scroller's state, set at the start of the scene.
#pragma once

#include <cstdint>

namespace scenes {

// Frames since the last line was drawn.
extern int16_t LineCounter;
// Index in ScrollText of the next byte to draw.
extern int16_t TextPosition;
// Glyphs drawn so far in the current line.
extern int16_t Column;
extern bool LineDone;
extern bool TextEnded;

inline constexpr int16_t kLineY = 180;
inline constexpr int16_t kFramesPerLine = 10;
// 32 glyphs of 10 pixels fill the width; later ones of a line are not drawn.
inline constexpr int16_t kLineGlyphs = 32;
// The scroll moves bytes 0 to this offset up by one row.
inline constexpr uint16_t kScrollLastOffset = 63000;

}  // namespace scenes
