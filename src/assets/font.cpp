#include "assets/font.h"

#include "assets/glyph_table.h"
#include "pc/pc.h"
#include "screen/pages.h"
#include "program/random.h"

namespace assets {

std::string FontFileName;

void LoadFont() {
  pc::File file = pc::File::OpenData(FontFileName, "LoadFont");
  // A complete font fills 3584 bytes; a file of more than a page's worth of
  // pixel characters stops filling at the end of FontPage, and its excess is
  // not read (so it draws no random numbers either). Nor is a file read on
  // past what a page's worth of pixel characters can take in any layout, so
  // that a huge file of other bytes ends the load as well.
  std::size_t n = 0;
  for (std::size_t read = 0; n < screen::kPageBytes && read < kMaxFontFileBytes; ++read) {
    const int c = file.ReadTextByte();
    if (c < 0) break;
    if (c == '1') {
      // Five neighbouring shades, drawn once per lit pixel in file order: the
      // speckle is fixed for the run and differs from run to run.
      screen::FontPage[n++] = static_cast<uint8_t>(201 + show::Random(5));
    } else if (c == '0') {
      screen::FontPage[n++] = 0;
    }
    // Any other byte (line ends, spaces) takes no pixel position.
  }
  file.Close();
}

int16_t GlyphIndex(uint8_t character) { return GlyphForCharacter(character); }

void DrawGlyph(int16_t glyph, int16_t x, int16_t y) {
  // Offsets are 16-bit, as in the original segment arithmetic: an x beyond
  // 312 runs on into the next row and a negative x into the row above. Any
  // offset that lands outside the page (reading or writing) is skipped, so a
  // glyph that leaves the page is cut instead of spilling into other memory.
  auto s = static_cast<uint16_t>((glyph - 1) * kGlyphBytes);
  auto d = static_cast<uint16_t>(y * screen::kWidth + x);
  for (int row = 0; row < 8; ++row) {
    for (int column = 0; column < 8; ++column) {
      if (s < screen::kPageBytes && d < screen::kPageBytes) {
        const uint8_t pixel = screen::FontPage[s];
        // Colour 0 is transparent: what lies beneath shows through.
        if (pixel != 0) screen::ComposePage[d] = pixel;
      }
      ++s;
      ++d;
    }
    d = static_cast<uint16_t>(d + screen::kWidth - 8);
  }
}

}  // namespace assets
