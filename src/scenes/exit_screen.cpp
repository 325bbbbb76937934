#include "scenes/exit_screen.h"

#include "pc/pc.h"
#include "scenes/exit_logo.h"
#include "screen/pages.h"
#include "screen/palette.h"

namespace scenes {

uint16_t StartupTextMode = pc::kTextMode;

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

}  // namespace scenes
