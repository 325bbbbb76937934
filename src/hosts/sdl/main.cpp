// dramor: the show in a window. The show runs on its own thread, as on its
// own CPU; the main thread owns the window, its events and presentation.
#include <SDL.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "pc/host.h"
#include "hosts/sdl/audio.h"
#include "hosts/sdl/clock.h"
#include "hosts/sdl/display_connection.h"
#include "hosts/sdl/main_loop.h"
#include "hosts/common/messages.h"
#include "hosts/common/settings.h"
#include "hosts/common/show_clock.h"
#include "hosts/common/signals.h"
#include "hosts/common/terminal_choice.h"
#include "os/console.h"

int main(int argc, char** argv) {
  // First of all, so that a Ctrl+C at start is the show's request to end
  // (kept for its first wait) rather than the default's kill.
  hostcommon::InstallSignalHandlers();
  // Before anything opens a file (the trace, the X connection).
  pc::OpenClosedStandardStreams();
  // No show word starts with two hyphens, so this one can be answered before
  // the show reads its command line; everything else is the show's.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("dramor %s\n", DRAMOR_VERSION);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) && !pc::StandardOutputWasClosed() ? 0 : 1;
  }
  // With no display (over SSH, on a console) the terminal host plays the
  // show in this terminal, as does DRAMOR_TERMINAL=1; where it is missing the
  // window's own message says what to do.
  {
    std::vector<std::string> complaints;
    const hostcommon::Place place = hostcommon::ChoosePlace(&std::getenv, isatty(1) == 1, complaints);
    for (const std::string& line : complaints) hostcommon::Message(line);
    std::string error;
    if (place != hostcommon::Place::kWindow) hostcommon::HandOverToTerminal(argv, error);
  }
  sdlhost::StartClock();
  pc::SetCommandLine(argc, argv);
  std::vector<std::string> complaints;
  hostcommon::SetTheSettings(hostcommon::ReadSettings(&std::getenv, complaints));
  for (const std::string& line : complaints) hostcommon::Message(line);
  // The music stops and goes on with the show's clock.
  hostcommon::TheShowClock().OnPause([](bool paused) { sdlhost::PauseAudio(paused); });
  // Ctrl+C is the show's (it ends the show through its exit screen), not SDL's.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  sdlhost::WatchTheDisplayConnection();
  std::thread show([] {
    // Named, so that a profiler or top -H tells the show's thread from the
    // window's.
    pthread_setname_np(pthread_self(), "show");
    sdlhost::ShowEnded(pc::RunShow(&show::Main));
  });
  const int code = sdlhost::RunMainLoop();
  show.join();
  hostcommon::RepeatMessages();
  SDL_Quit();
  // Started from the desktop, the program's console closes with it: the
  // exit logo and any message stay until a key is pressed.
  os::WaitForKeyOnOwnConsole("\nPress any key to close this window.");
  return code;
}
