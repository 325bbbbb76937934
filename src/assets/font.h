// The 8 x 8 bitmap font: 56 glyphs in FontPage, drawn into ComposePage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace assets {

inline constexpr int kGlyphCount = 56;
inline constexpr int kGlyphBytes = 64;
inline constexpr int16_t kSpaceGlyph = 56;

// The most of a font file that LoadFont reads: a page's worth of pixel
// characters (64000) with three bytes of other characters beside each (each
// on a line of its own, CR LF, and a space) is the loosest layout there is.
inline constexpr std::size_t kMaxFontFileBytes = 4 * 64000;

// The font file that LoadFont reads; set to "fnt.dat" at start-up.
extern std::string FontFileName;

void LoadFont();
// Glyph number 1 to 56 for a code page 437 character; 56 (space) for others.
int16_t GlyphIndex(uint8_t character);
// Draws the glyph with its top-left pixel at (x, y); colour 0 is transparent.
void DrawGlyph(int16_t glyph, int16_t x, int16_t y);

}  // namespace assets
