#include "hosts/sdl/display_connection.h"

#include <X11/Xlib.h>

#include "hosts/sdl/main_loop.h"

namespace sdlhost {
namespace {

// Xlib calls this from inside whatever call found the connection broken, on
// the main thread (the one that uses SDL's Xlib connection), and ends the
// process when it returns: no exit screen, no logo, the trace cut. It never
// returns; the main thread hands over to the show's own way out and ends the
// program there. The presenting thread's XCB connection only reports errors.
int OnBrokenConnection(Display* display) {
  const char* name = display != nullptr ? DisplayString(display) : nullptr;
  DisplayLost(name != nullptr ? name : "");
}

}  // namespace

void WatchTheDisplayConnection() { XSetIOErrorHandler(&OnBrokenConnection); }

}  // namespace sdlhost
