#include "assets/packed_data.h"
#include "scenes/music_steps.h"
#include "scenes/scenes.h"
#include "screen/pages.h"
#include "screen/palette.h"
#include "scenes/exit_screen.h"

namespace scenes {

namespace {

// The picture's top-left corner, 19 x 19 pixels, is overwritten with index 0.
constexpr int kCornerSide = 19;

}  // namespace

void PictureScene() {
  assets::PackedData.PackedCount = 1;
  assets::SetPackedName(1, "pic.dat");
  screen::ClearPage(screen::VgaPage, 0);
  screen::ClearPage(screen::EffectPage, 0);
  assets::LoadPcxImage(1, screen::EffectPage, true);
  // Column by column, as the original blanked it; index 0 shows the
  // picture's own colour 0, which need not be black.
  for (int x = 0; x < kCornerSide; ++x) {
    for (int y = 0; y < kCornerSide; ++y) screen::EffectPage[y * screen::kWidth + x] = 0;
  }
  screen::CaptureTargetPalette();
  screen::BlackPalette();
  screen::CopyPage(screen::EffectPage, screen::VgaPage);
  StartSongSilent(3);
  // Up to 65, one step more than the title's ramp; the song plays on at this
  // volume into the end scroller.
  VolumeRamp(1, 65, 10);
  screen::FadeIn();
  scenes::WaitOrAbort(10000);
  screen::FadeOut();
}

}  // namespace scenes
