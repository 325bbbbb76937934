#include "scenes/end_scroller.h"

#include "assets/font.h"
#include "assets/scroll_text.h"
#include "pc/pc.h"
#include "scenes/music_steps.h"
#include "scenes/scenes.h"
#include "screen/pages.h"
#include "screen/palette.h"

namespace scenes {

int16_t LineCounter = -1;
int16_t TextPosition = 0;
int16_t Column = 0;
bool LineDone = false;
bool TextEnded = false;

namespace {

constexpr uint8_t kLineFeed = 10;

// One line, its line feed drawn as its last glyph. A last line without a line
// feed ends at the end of the text, and glyphs beyond the width are read but
// not drawn: nothing is read past the text or drawn past the page.
void DrawLine() {
  while (!LineDone && TextPosition < assets::ScrollTextLength) {
    const uint8_t byte = assets::ScrollText[TextPosition];
    if (Column < kLineGlyphs) {
      assets::DrawGlyph(assets::GlyphIndex(byte), static_cast<int16_t>(Column * 10), kLineY);
    }
    ++Column;
    if (byte == kLineFeed) LineDone = true;
    ++TextPosition;
  }
  LineDone = false;
  LineCounter = 0;
  Column = 0;
}

void ScrollUp() {
  // Stops at 63000, short of the page's end: the last pixels of row 196 and
  // the rows below are never moved, and stay at 0 since nothing draws there.
  uint8_t* page = screen::ComposePage;
  for (unsigned o = 0; o <= kScrollLastOffset; ++o) page[o] = page[o + screen::kWidth];
}

}  // namespace

void EndScroller() {
  screen::ZeroPalette();
  screen::SetFixedColors();
  screen::ClearPage(screen::VgaPage, 0);
  screen::ClearPage(screen::EffectPage, 0);
  screen::ClearPage(screen::ComposePage, 0);
  assets::ScrollTextFileName = "g01.das";
  assets::LoadScrollText();
  LineCounter = -1;
  TextPosition = 0;
  Column = 0;
  LineDone = false;
  TextEnded = false;
  for (;;) {
    ++LineCounter;
    if (LineCounter >= kFramesPerLine) DrawLine();
    if (TextPosition >= assets::ScrollTextLength) TextEnded = true;
    ScrollUp();
    screen::AwaitRetrace();
    screen::CopyPage(screen::ComposePage, screen::VgaPage);
    screen::AwaitRetrace();
    // The controller's port, not the key buffer: Esc counts only while it is
    // held down and no other key event has come since.
    if (pc::PortIn(0x60) == pc::kScanEsc) break;
    if (TextEnded) break;
  }
  EndSong(10);
}

}  // namespace scenes
