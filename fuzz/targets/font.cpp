#include "assets/font.h"
#include "harness.h"
#include "screen/pages.h"
#include "program/random.h"
#include "targets.h"

namespace fuzz {

int Font(const uint8_t* data, std::size_t size) {
  EnsurePages();
  WriteInput("fnt.dat", data, size);
  return RunAsShow([] {
    show::Randomize();
    screen::ClearPage(screen::FontPage, 0);
    screen::ClearPage(screen::ComposePage, 0);
    assets::FontFileName = "fnt.dat";
    assets::LoadFont();
    // Every glyph, at the page's corners, where a glyph's last pixel lands on
    // the page's last byte.
    for (int16_t g = 1; g <= assets::kGlyphCount; ++g) {
      assets::DrawGlyph(g, 0, 0);
      assets::DrawGlyph(g, 312, 192);
    }
  });
}

}  // namespace fuzz
