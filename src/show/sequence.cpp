#include "show/sequence.h"

#include "assets/font.h"
#include "assets/packed_data.h"
#include "assets/scroll_text.h"
#include "music/song_control.h"
#include "pc/pc.h"
#include "scenes/exit_screen.h"
#include "scenes/scenes.h"
#include "screen/pages.h"
#include "program/options.h"
#include "program/random.h"

namespace show {

namespace {

void RunScene(const char* name, void (*scene)()) {
  pc::Trace(std::string("Scene ") + name);
  scene();
}

}  // namespace

void Main() {
  // A show that ended early may have left a song to the engine's shutdown.
  music::ResetSongControl();
  assets::OpenPackedData();
  scenes::StartupTextMode = pc::StartupTextMode();
  Randomize();
  screen::AllocatePages();
  ParseOptions();
  scenes::BuildCurveTable();
  // From the graphics mode on, a window closed or Ctrl+C ends the show as Esc
  // in a wait does.
  pc::SetAbortHandler(&scenes::ExitToText);
  scenes::StartGraphics();
  assets::FontFileName = "fnt.dat";
  assets::ScrollTextFileName = "i01.das";
  assets::LoadFont();
  assets::LoadScrollText();
  RunScene("TitleSequence", &scenes::TitleSequence);
  RunScene("CurveScroller", &scenes::CurveScroller);
  RunScene("PictureScene", &scenes::PictureScene);
  RunScene("EndScroller", &scenes::EndScroller);
  scenes::ExitToText();
}

}  // namespace show
