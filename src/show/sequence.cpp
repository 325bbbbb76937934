#include "show/sequence.h"

#include "assets/font.h"
#include "assets/packed_data.h"
#include "assets/scroll_text.h"
#include "music/song_control.h"
#include "platform/pc.h"
#include "scenes/scenes.h"
#include "screen/pages.h"
#include "screen/palette.h"
#include "show/exit_logo.h"
#include "show/options.h"
#include "show/random.h"

namespace show {

uint16_t StartupTextMode = pc::kTextMode;

namespace {

void RunScene(const char* name, void (*scene)()) {
  pc::Trace(std::string("Scene ") + name);
  scene();
}

}  // namespace

void WaitOrAbort(int16_t ms) {
  // Steps of 1 ms, each ending with a look at the keyboard; the PC sleeps
  // through the steps in which no key comes.
  for (int16_t step = 0; step < ms;) {
    step = static_cast<int16_t>(step + pc::DelayUntilKey(static_cast<unsigned>(ms - step)));
    // At most one key a step: keys typed ahead are taken one a millisecond.
    if (pc::KeyPressed() && pc::ReadKey() == pc::kKeyEsc) {
      ExitToText();
      pc::Exit(0);
    }
  }
}

void ExitToText() {
  screen::SetVideoMode(pc::kTextMode);
  pc::Trace("Scene ExitToText");
  screen::ReleaseComposePage();
  pc::RestoreTextMode(StartupTextMode);
  pc::ClearTextScreen();
  for (const std::string_view line : ExitLogo) pc::WriteLine(line);
}

void StartGraphics() {
  screen::SetVideoMode(pc::kGraphicsMode);
  screen::ClearPage(screen::EffectPage, 0);
  screen::ClearPage(screen::FontPage, 0);
  screen::ClearPage(screen::ComposePage, 0);
  screen::InitTitlePalette();
}

void Main() {
  // A show that ended early may have left a song to the engine's shutdown.
  music::ResetSongControl();
  assets::OpenPackedData();
  StartupTextMode = pc::StartupTextMode();
  Randomize();
  screen::AllocatePages();
  ParseOptions();
  scenes::BuildCurveTable();
  // From the graphics mode on, a window closed or Ctrl+C ends the show as Esc
  // in a wait does.
  pc::SetAbortHandler(&ExitToText);
  StartGraphics();
  assets::FontFileName = "fnt.dat";
  assets::ScrollTextFileName = "i01.das";
  assets::LoadFont();
  assets::LoadScrollText();
  RunScene("TitleSequence", &scenes::TitleSequence);
  RunScene("CurveScroller", &scenes::CurveScroller);
  RunScene("PictureScene", &scenes::PictureScene);
  RunScene("EndScroller", &scenes::EndScroller);
  ExitToText();
}

}  // namespace show
