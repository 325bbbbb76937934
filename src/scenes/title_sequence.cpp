#include "scenes/title_sequence.h"

#include <string_view>

#include "assets/font.h"
#include "scenes/music_steps.h"
#include "scenes/scenes.h"
#include "screen/pages.h"
#include "screen/palette.h"
#include "program/random.h"
#include "scenes/exit_screen.h"

namespace scenes {

int16_t TitleHold = 1;

namespace {

enum class Hold { kTitleHold, kSecond, kNone };

struct TitleScreen {
  int16_t base_x;
  std::string_view text;  // code page 437
  Hold hold;
};

constexpr TitleScreen kScreens[] = {
    {130, "DRAMOR", Hold::kTitleHold},   {120, "PRESENTS", Hold::kTitleHold},
    {105, "! 15 'TH !", Hold::kSecond},  {75, "A SMALL MINI DEMO", Hold::kTitleHold},
    {120, "CODED ON", Hold::kTitleHold}, {100, "B\x8FNU-DOR '99", Hold::kNone},  // 8Fh: the code page 437 "Å"
};

// Every character is drawn, spaces too, and each takes its own random draw:
// the glyphs of a word sit at y 89 or 90 independently.
void DrawTitle(const TitleScreen& title) {
  screen::ClearPage(screen::ComposePage, 0);
  for (std::size_t i = 0; i < title.text.size(); ++i) {
    const int16_t glyph = assets::GlyphIndex(static_cast<uint8_t>(title.text[i]));
    const auto x = static_cast<int16_t>(title.base_x + 10 * static_cast<int>(i + 1));
    const auto r = static_cast<int16_t>(show::Random(2));
    assets::DrawGlyph(glyph, x, static_cast<int16_t>(kTitleY - r));
  }
}

void HoldScreen(const TitleScreen& title) {
  switch (title.hold) {
    case Hold::kTitleHold: scenes::WaitOrAbort(TitleHold); break;
    case Hold::kSecond: scenes::WaitOrAbort(1000); break;
    case Hold::kNone: break;
  }
}

}  // namespace

void TitleSequence() {
  TitleHold = 1;
  // Written before the capture, so that every fade-in of the title climbs to
  // this colour in entry 220 (shown as 8, 18, 28 under the 6-bit rule).
  screen::SetDacColor(220, 200, 210, 220);
  DrawTitle(kScreens[0]);
  screen::CaptureTargetPalette();
  screen::BlackPalette();
  StartSongSilent(1);
  screen::CopyPage(screen::ComposePage, screen::VgaPage);
  VolumeRamp(1, kTitleVolumeTop, 8);
  screen::FadeIn();
  HoldScreen(kScreens[0]);
  screen::FadeOut();
  for (std::size_t s = 1; s < std::size(kScreens); ++s) {
    DrawTitle(kScreens[s]);
    screen::CopyPage(screen::ComposePage, screen::VgaPage);
    screen::FadeIn();
    HoldScreen(kScreens[s]);
    screen::FadeOut();
  }
  // The fall starts at 65, one above the rise's top; the engine hears both as full.
  EndSong(5);
}

}  // namespace scenes
