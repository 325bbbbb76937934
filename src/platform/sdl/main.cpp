// dramor: the show in a window. The show runs on its own thread, as on its
// own CPU; the main thread owns the window, its events and presentation.
#include <SDL.h>

#include <thread>

#include "platform/host.h"
#include "platform/sdl/clock.h"
#include "platform/sdl/main_loop.h"
#include "platform/sdl/signals.h"
#include "show/sequence.h"

int main(int argc, char** argv) {
  sdlhost::StartClock();
  pc::SetCommandLine(argc, argv);
  // Ctrl+C is the show's (it ends the show through its exit screen), not SDL's.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  sdlhost::InstallSignalHandlers();
  std::thread show([] { sdlhost::ShowEnded(pc::RunShow(&show::Main)); });
  const int code = sdlhost::RunMainLoop();
  show.join();
  SDL_Quit();
  return code;
}
